// The page's side: the terminal, the line editor, the history, the files. The engine runs in a
// worker (worker.js), which gets each line typed and answers with what the run printed.
"use strict";

const historyKey = "relsh-history";
const historyKept = 2000; // the newest lines, as the terminal keeps them
const longestKept = 64 * 1024; // bytes: a longer line is not kept
const encoder = new TextEncoder();
const decoder = new TextDecoder();

const terminal = new Terminal({
  convertEol: true,
  cursorBlink: true,
  scrollback: 10000,
  fontFamily: '"DejaVu Sans Mono", "Liberation Mono", Menlo, Consolas, monospace',
  fontSize: 15,
});
const fit = new FitAddon.FitAddon();
terminal.loadAddon(fit);
terminal.open(document.getElementById("terminal"));
fit.fit();
// The text in the page as well as drawn, for screen readers (and tests): once the terminal has
// its size, or its rows stay those of the default size.
terminal.options.screenReaderMode = true;
terminal.focus();

let worker = null;
let texts = { prompt: "", cancelled: "" };
let state = "starting"; // "editing", "running", "starting", "ended"
// What the worker has done, for a new one to replay: each line run (null for a Ctrl-D), and each
// file brought in ({ put, bytes }) or removed ({ remove }) through the page.
let kept = [];
let waiting = []; // what waits for the prompt: a file is brought in between statements
let typedAhead = ""; // keys typed while a statement runs
let unsaved = 0;
let captured = null; // the output of a LATEX or SQL statement while it runs

// --- the line being edited ---------------------------------------------------------------
const line = { text: [], cursor: 0, shownRow: 0 };
let search = null; // { query, found, before } while Ctrl-R searches the history
const history = loadHistory();
let recalled = history.length; // the history line shown, history.length for the line typed
let draft = [];

function loadHistory() {
  try {
    const lines = JSON.parse(localStorage.getItem(historyKey) || "[]");
    return Array.isArray(lines) ? lines.filter((l) => typeof l === "string") : [];
  } catch {
    return [];
  }
}

function remember(text) {
  if (encoder.encode(text).length > longestKept || history[history.length - 1] === text) return;
  history.push(text);
  history.splice(0, Math.max(0, history.length - historyKept));
  try {
    localStorage.setItem(historyKey, JSON.stringify(history));
  } catch {
    // a full or forbidden storage keeps the history of this page alone
  }
}

// Columns a character takes: two for the wide ones of East Asian scripts, none for a mark.
function width(character) {
  const c = character.codePointAt(0);
  if (/\p{Mn}/u.test(character)) return 0;
  const wide =
    (c >= 0x1100 && c <= 0x115f) || (c >= 0x2e80 && c <= 0xa4cf) || (c >= 0xac00 && c <= 0xd7a3) ||
    (c >= 0xf900 && c <= 0xfaff) || (c >= 0xfe30 && c <= 0xfe4f) || (c >= 0xff00 && c <= 0xff60) ||
    (c >= 0xffe0 && c <= 0xffe6) || (c >= 0x1f300 && c <= 0x1faff) || (c >= 0x20000 && c <= 0x3fffd);
  return wide ? 2 : 1;
}
const columnsOf = (characters) => characters.reduce((sum, c) => sum + width(c), 0);

// Draws the prompt and the line from the row the prompt began on, and puts the cursor in place.
function redraw() {
  const columns = terminal.cols;
  let drawn = line.shownRow > 0 ? `\x1b[${line.shownRow}A` : "";
  const prompt = search ? `(reverse-i-search)\`${search.query}': ` : texts.prompt;
  drawn += `\r${prompt}${line.text.join("")}\x1b[J`;
  const end = columnsOf([...prompt]) + columnsOf(line.text);
  if (end > 0 && end % columns === 0) drawn += " \b"; // out of the last column's pending wrap
  const at = columnsOf([...prompt]) + columnsOf(line.text.slice(0, line.cursor));
  const up = Math.floor(end / columns) - Math.floor(at / columns);
  if (up > 0) drawn += `\x1b[${up}A`;
  drawn += `\r${at % columns ? `\x1b[${at % columns}C` : ""}`;
  line.shownRow = Math.floor(at / columns);
  terminal.write(drawn);
}

function setLine(characters) {
  line.text = characters;
  line.cursor = characters.length;
  redraw();
}

function showPrompt() {
  waiting.splice(0).forEach((resolve) => resolve());
  search = null;
  line.text = [];
  line.cursor = 0;
  line.shownRow = 0;
  recalled = history.length;
  state = "editing";
  redraw();
  const ahead = typedAhead;
  typedAhead = "";
  if (ahead) type(ahead);
}

// Leaves the line as drawn and goes below it.
function leaveLine(suffix = "") {
  line.cursor = line.text.length;
  redraw();
  terminal.write(`${suffix}\r\n`);
  line.shownRow = 0;
}

const isBlank = (c) => c === " " || c === "\t";
function wordLeft() {
  let i = line.cursor;
  while (i > 0 && isBlank(line.text[i - 1])) i--;
  while (i > 0 && !isBlank(line.text[i - 1])) i--;
  return i;
}
function wordRight() {
  let i = line.cursor;
  while (i < line.text.length && isBlank(line.text[i])) i++;
  while (i < line.text.length && !isBlank(line.text[i])) i++;
  return i;
}
function moveTo(position) {
  line.cursor = Math.max(0, Math.min(line.text.length, position));
  redraw();
}
function recall(step) {
  const next = recalled + step;
  if (next < 0 || next > history.length) return;
  if (recalled === history.length) draft = line.text;
  recalled = next;
  setLine(next === history.length ? draft : [...history[next]]);
}

const keys = {
  "\r": enter,
  "\x7f": () => line.cursor > 0 && (line.text.splice(--line.cursor, 1), redraw()),
  "\b": () => line.cursor > 0 && (line.text.splice(--line.cursor, 1), redraw()),
  "\x1b[3~": () => line.cursor < line.text.length && (line.text.splice(line.cursor, 1), redraw()),
  "\x1b[D": () => moveTo(line.cursor - 1),
  "\x1b[C": () => moveTo(line.cursor + 1),
  "\x02": () => moveTo(line.cursor - 1),
  "\x06": () => moveTo(line.cursor + 1),
  "\x1b[H": () => moveTo(0),
  "\x1bOH": () => moveTo(0),
  "\x1b[1~": () => moveTo(0),
  "\x01": () => moveTo(0),
  "\x1b[F": () => moveTo(line.text.length),
  "\x1bOF": () => moveTo(line.text.length),
  "\x1b[4~": () => moveTo(line.text.length),
  "\x05": () => moveTo(line.text.length),
  "\x1b[1;5D": () => moveTo(wordLeft()),
  "\x1b[1;3D": () => moveTo(wordLeft()),
  "\x1bb": () => moveTo(wordLeft()),
  "\x1b[1;5C": () => moveTo(wordRight()),
  "\x1b[1;3C": () => moveTo(wordRight()),
  "\x1bf": () => moveTo(wordRight()),
  "\x1b[A": () => recall(-1),
  "\x1b[B": () => recall(1),
  "\x10": () => recall(-1),
  "\x0e": () => recall(1),
  "\x15": () => setLine([]),
  "\x0b": () => (line.text.splice(line.cursor), redraw()),
  "\x0c": () => (terminal.write("\x1b[H\x1b[2J"), (line.shownRow = 0), redraw()),
  "\t": complete,
  "\x03": dropLine,
  "\x04": endOfInput,
  "\x12": () => ((search = { query: "", found: history.length, before: line.text }), redraw()),
};

// Ctrl-R: the newest earlier line that holds what is typed after it, and with Ctrl-R again an
// older one. Any other key takes the line found and acts on it; Ctrl-G or Ctrl-C gives up.

function showFound(from) {
  let i = from;
  while (i >= 0 && !history[i].includes(search.query)) i--;
  if (i < 0) return terminal.write("\x07");
  search.found = i;
  line.text = [...history[i]];
  line.cursor = [...history[i].slice(0, history[i].indexOf(search.query))].length;
  redraw();
}

// True when `key` belonged to the search.
function searched(key) {
  if (key === "\x12") showFound(search.found - 1);
  else if (key === "\x7f" || key === "\b") {
    search.query = [...search.query].slice(0, -1).join("");
    showFound(history.length - 1);
  } else if (key === "\x07" || key === "\x03") {
    line.text = search.before;
    search = null;
    moveTo(line.text.length);
  } else if (key >= " " && [...key].length === 1) {
    search.query += key;
    showFound(Math.min(search.found, history.length - 1));
  } else {
    search = null;
    redraw();
    return false;
  }
  return true;
}
const sequences = Object.keys(keys).filter((k) => k.length > 1);

// Keys as the terminal sends them: one character, an escape sequence, or pasted text, whose
// lines each run in turn.
function type(data) {
  data = data.replace(/\r\n?|\n/g, "\r");
  while (data.length > 0) {
    if (state !== "editing") {
      if (data.includes("\x03")) cancel();
      else typedAhead += data;
      return;
    }
    const sequence = sequences.find((k) => data.startsWith(k));
    const key = sequence || String.fromCodePoint(data.codePointAt(0));
    data = data.slice(key.length);
    if (search && searched(key)) continue;
    if (keys[key]) keys[key]();
    else if (key.startsWith("\x1b")) data = data.replace(/^[[O]?[0-9;]*[~A-Za-z]?/, "");
    else if (key >= " ") {
      line.text.splice(line.cursor++, 0, key);
      redraw();
    }
  }
}

function enter() {
  const text = line.text.join("");
  leaveLine();
  if (text.trim() === "") return showPrompt();
  remember(text);
  run(text);
}

function dropLine() {
  leaveLine("^C");
  showPrompt();
}

function endOfInput() {
  if (line.text.length > 0) {
    if (line.cursor < line.text.length) line.text.splice(line.cursor, 1), redraw();
    return;
  }
  leaveLine();
  run(null);
}

// Tab: the worker says what completes the word before the cursor.
let completing = null;
function complete() {
  let start = line.cursor;
  while (start > 0 && !isBlank(line.text[start - 1])) start--;
  const before = line.text.slice(0, start).join("");
  const prefix = line.text.slice(start, line.cursor).join("");
  const after = line.text.slice(line.cursor).join("");
  state = "running";
  completing = { start };
  worker.postMessage({ type: "complete", before, prefix, after });
}

function completed(answer) {
  const { start } = completing;
  completing = null;
  state = "editing";
  if (answer.startsWith("=")) {
    const words = [...answer.slice(1)];
    line.text.splice(start, line.cursor - start, ...words);
    line.cursor = start + words.length;
    redraw();
  } else if (answer.startsWith("?")) {
    const at = line.cursor;
    leaveLine();
    terminal.write(answer.slice(1));
    line.cursor = at;
    redraw();
  } else {
    terminal.write("\x07");
  }
  const ahead = typedAhead;
  typedAhead = "";
  if (ahead) type(ahead);
}

// --- the run -----------------------------------------------------------------------------
function run(text) {
  state = "running";
  const word = text === null ? "" : text.trim().split(/\s+/)[0];
  captured = word === "LATEX" || word === "SQL" ? { word, chunks: [] } : null;
  worker.postMessage({ type: "line", line: text });
  kept.push(text);
}

function startWorker(replay) {
  worker = new Worker("worker.js");
  const mine = worker;
  // What an ended worker had sent on its way is not shown after it.
  worker.onmessage = (event) => mine === worker && answers[event.data.type](event.data);
  worker.onerror = (event) => {
    terminal.write(`\r\nThe engine failed: ${event.message}\r\n`);
    console.error(event.message);
  };
  state = "starting";
  worker.postMessage({ type: "start", columns: terminal.cols, rows: terminal.rows, replay });
}

// Ctrl-C while a statement runs: the worker that runs it goes, and a new one replays the lines
// the run had kept before it. Nothing of the statement is kept, as at a terminal.
function cancel() {
  if (state === "starting" || completing) return;
  typedAhead = "";
  terminal.write(`\r\n^C\r\n${texts.cancelled.replace(/\n/g, "\r\n")}`);
  restart();
}

// A new worker in place of the running one, which replays what the run had kept before the
// statement running. An EXIT or Ctrl-D held back just before it changed nothing, and left alone
// it would let the next one leave without the warning that the statement in between brought back.
function restart() {
  worker.terminate();
  kept.pop();
  const leaving = (text) => text === null || text.trim().split(/\s+/)[0] === "EXIT";
  for (let i = kept.length - 1; i >= 0; i--) {
    if (kept[i] !== null && typeof kept[i] !== "string") continue; // a file's coming or going
    if (!leaving(kept[i])) break;
    kept.splice(i, 1);
  }
  captured = null;
  startWorker(kept);
}

const answers = {
  output({ bytes }) {
    if (captured) captured.chunks.push(bytes);
    terminal.write(bytes);
  },
  ready(message) {
    texts = message.texts;
    showState(message);
    if (!window.relshReadyAt) window.relshReadyAt = performance.now();
    showPrompt();
  },
  done(message) {
    showState(message);
    if (captured) showText(captured);
    captured = null;
    if (message.status >= 0) return ended(message.status);
    showPrompt();
  },
  completion({ answer }) {
    completed(answer);
  },
  files: showState,
  file({ name, bytes }) {
    download(name, bytes);
  },
  // The module itself failed (it ran out of stack, say): a new worker takes over, as after a
  // cancel, without the line that failed.
  failure({ message }) {
    console.error(message);
    terminal.write(`\r\nThe engine failed (${message}); the run goes on without that line.\r\n`);
    if (completing) return completed("");
    if (state === "running") restart();
  },
};

function ended(status) {
  worker.terminate();
  state = "ended";
  kept = [];
  unsaved = 0;
  terminal.write(`[The run has ended with status ${status}. Press Enter to start a new one.]\r\n`);
}

terminal.onData((data) => {
  if (state === "ended") {
    if (data.includes("\r")) startWorker([]);
    return;
  }
  type(data);
});
terminal.onResize(({ cols, rows }) => {
  worker.postMessage({ type: "resize", columns: cols, rows });
  if (state === "editing") redraw();
});
window.addEventListener("resize", () => fit.fit());

// Copy with Ctrl-C when text is selected (and Ctrl-Shift-C); paste with Ctrl-V and
// Ctrl-Shift-V, which the browser hands the terminal as a paste.
terminal.attachCustomKeyEventHandler((event) => {
  if (event.type !== "keydown" || !(event.ctrlKey || event.metaKey)) return true;
  const key = event.key.toLowerCase();
  if (key === "c" && terminal.hasSelection()) {
    copy(terminal.getSelection());
    terminal.clearSelection();
    return false;
  }
  return key !== "v";
});

// --- files and texts ---------------------------------------------------------------------
const fileList = document.getElementById("files");
const textBar = document.getElementById("text");

function showState({ unsaved: count, files }) {
  unsaved = count;
  fileList.replaceChildren(
    ...files.map(({ name, size }) => {
      const item = document.createElement("li");
      const label = document.createElement("span");
      label.textContent = `${name} (${size} bytes)`;
      item.append(label, button("Download", () => worker.postMessage({ type: "get", name })));
      item.append(button("Remove", () => change({ remove: name })));
      return item;
    }),
  );
  document.getElementById("no-files").hidden = files.length > 0;
}

function button(label, action) {
  const element = document.createElement("button");
  element.type = "button";
  element.textContent = label;
  element.addEventListener("click", action);
  return element;
}

function download(name, bytes) {
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "text/plain" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 1000);
}

async function copy(text) {
  try {
    await navigator.clipboard.writeText(text);
  } catch {
    const area = document.createElement("textarea");
    area.value = text;
    document.body.append(area);
    area.select();
    document.execCommand("copy");
    area.remove();
    terminal.focus();
  }
}

// The text that LATEX or SQL printed last, to copy or to download.
function showText({ word, chunks }) {
  const text = chunks.map((bytes) => decoder.decode(bytes, { stream: true })).join("");
  const name = word === "LATEX" ? "expression.tex" : "query.sql";
  textBar.replaceChildren(
    `What ${word} printed: `,
    button("Copy", () => copy(text)),
    button(`Download ${name}`, () => download(name, encoder.encode(text))),
  );
  textBar.hidden = false;
}

// A save file from the computer (a teacher's exercise), by the button or dropped on the page.
// A file comes or goes between statements, never while one runs, and is kept for a replay.
function whenEditing() {
  return new Promise((resolve) => (state === "editing" ? resolve() : waiting.push(resolve)));
}

async function change(done) {
  await whenEditing();
  if (done.put) {
    kept.push({ put: done.put, bytes: done.bytes.slice(0) });
    worker.postMessage({ type: "put", name: done.put, bytes: done.bytes }, [done.bytes]);
  } else {
    kept.push(done);
    worker.postMessage({ type: "remove", name: done.remove });
  }
}

async function bringIn(fileObjects) {
  for (const file of fileObjects) {
    const bytes = await file.arrayBuffer();
    await change({ put: file.name.replace(/[/\\]/g, "_"), bytes });
  }
  terminal.focus();
}
const picker = document.getElementById("pick");
picker.addEventListener("change", () => bringIn([...picker.files]).then(() => (picker.value = "")));
document.getElementById("bring").addEventListener("click", () => picker.click());
document.addEventListener("dragover", (event) => event.preventDefault());
document.addEventListener("drop", (event) => {
  event.preventDefault();
  bringIn([...event.dataTransfer.files]);
});

// Leaving the page with statements that no SAVE has written asks first, as EXIT does.
window.addEventListener("beforeunload", (event) => {
  if (unsaved > 0 && state !== "ended") {
    event.preventDefault();
    event.returnValue = "";
  }
});

startWorker([]);
