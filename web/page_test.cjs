// The page in headless Chromium, as a student would use it: a session typed with a mistake
// and its UNDO, a table, Tab, Ctrl-U and the other editing keys, a cancelled statement, a file brought in, a SAVE that
// outlives a reload, EXIT held back, and nothing logged as an error.
//   node page_test.cjs SITE
"use strict";
const assert = require("assert");
const fs = require("fs");
const os = require("os");
const path = require("path");
const { serve } = require("./serve.cjs");
const { launch } = require("./browser.cjs");

const site = path.resolve(process.argv[2]);
const prompt = "Enter DBMS Commands:";
const errors = [];

// The terminal's text as the page puts it in the DOM for screen readers, a row a line.
const screen = (page) =>
  page.evaluate(() =>
    [...document.querySelectorAll(".xterm-accessibility-tree > div")]
      .map((row) => row.textContent.replace(/\u00a0/g, " ").trimEnd())
      .join("\n"),
  );

async function waitFor(page, text, timeout = 10000) {
  const until = Date.now() + timeout;
  for (;;) {
    const shown = await screen(page);
    if (shown.includes(text)) return shown;
    if (Date.now() > until) assert.fail(`"${text}" never shown; the screen:\n${shown}`);
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// Waits for the row the cursor stands on, read from the terminal's buffer, to be `expected`
// (`back` rows above it).
async function cursorRow(page, expected, back = 0, timeout = 5000) {
  try {
    await page.waitForFunction(
      (text, above) => {
        const buffer = terminal.buffer.active;
        const row = buffer.getLine(buffer.baseY + buffer.cursorY - above);
        return row !== undefined && row.translateToString(true).trimEnd() === text;
      },
      { timeout },
      expected.trimEnd(),
      back,
    );
  } catch {
    assert.fail(`the cursor's row never read "${expected}"; the screen:\n${await screen(page)}`);
  }
}

async function key(page, name, modifier) {
  if (modifier) await page.keyboard.down(modifier);
  await page.keyboard.press(name);
  if (modifier) await page.keyboard.up(modifier);
}

// A fresh screen, then `line` typed and Enter.
async function enter(page, line) {
  await key(page, "l", "Control");
  await page.keyboard.type(line);
  await key(page, "Enter");
}

async function ready(page) {
  await page.waitForFunction(() => window.relshReadyAt, { timeout: 10000 });
  await waitFor(page, prompt);
}

function watch(page) {
  page.on("console", (message) => message.type() === "error" && errors.push(message.text()));
  page.on("pageerror", (error) => errors.push(error.message));
  page.on("requestfailed", (request) => errors.push(`${request.url()} failed`));
  page.on("response", (response) => {
    if (response.status() >= 400) errors.push(`${response.url()}: ${response.status()}`);
  });
}

async function startsInTime(page, url) {
  await page.goto(url);
  await ready(page);
  const startedIn = await page.evaluate(() => window.relshReadyAt);
  assert(startedIn < 3000, `the prompt took ${startedIn} ms`);
  await waitFor(page, "Type HELP ;");
}

async function mistakeAndUndo(page) {
  await enter(page, "CREATE TABLE Pets ( Name VARCHAR(8) , Age INTEGER ) PRIMARY KEY ( Name ) ;");
  await enter(page, 'INSERT INTO Pets VALUES FROM ( "Rex" , 3 ) ;');
  await enter(page, 'INSERT INTO Pets VALUES FROM ( "Tom" , 5 ) ;');
  await enter(page, 'Old <- select ( Age = "4" ) Pets ;');
  const hinted = await waitFor(page, "UNDO ;");
  assert.match(hinted, /hint: /);
  await enter(page, "UNDO ;");
  await waitFor(page, 'Taken back: Old <- select ( Age = "4" ) Pets ;');
}

// SH Tab Pe Tab ; gives SHOW Pets ;, shown as a table (the page's display mode).
async function tabAndTable(page) {
  await key(page, "l", "Control");
  await page.keyboard.type("SH");
  await key(page, "Tab");
  await page.keyboard.type("Pe");
  await key(page, "Tab");
  await page.keyboard.type(";");
  await cursorRow(page, `${prompt} SHOW Pets ;`);
  await key(page, "Enter");
  const shown = await waitFor(page, "2 tuples");
  assert.match(shown, /│ Rex +│ +3 │/);
  assert.match(shown, /│ Tom +│ +5 │/);
}

async function clearedLine(page) {
  await key(page, "l", "Control");
  await page.keyboard.type("this is no statement");
  await key(page, "u", "Control");
  await cursorRow(page, prompt);
  await page.keyboard.type("SHOW Food ;");
  await key(page, "Enter");
  const shown = await waitFor(page, "3 tuples");
  assert(!shown.includes("Not a valid command"), shown);
}

// Home and End, moves by a word, Backspace and Delete edit the line as a terminal's editor does.
async function edited(page) {
  await key(page, "l", "Control");
  await page.keyboard.type("HOW Fooxd ;");
  await key(page, "Home");
  await page.keyboard.type("S");
  await key(page, "End");
  await key(page, "ArrowLeft", "Control");
  await key(page, "ArrowLeft", "Control");
  for (let i = 0; i < 3; i++) await key(page, "ArrowRight");
  await key(page, "Delete");
  await key(page, "End");
  await page.keyboard.type("x");
  await key(page, "Backspace");
  await cursorRow(page, `${prompt} SHOW Food ;`);
  await key(page, "Enter");
  await waitFor(page, "3 tuples");
}

// Ctrl-C stops a statement that would run for seconds, at once, and the session goes on.
async function cancelled(page) {
  for (const line of ["R1 <- Food * Food ;", "R2 <- R1 * R1 ;", "R3 <- R2 * R2 ;"])
    await enter(page, line);
  await enter(page, "R4 <- R3 * R2 ;");
  await waitFor(page, `${prompt}\n`);
  await enter(page, "R5 <- R4 * Food * Food * Food ;");
  await new Promise((resolve) => setTimeout(resolve, 300));
  const pressed = Date.now();
  await key(page, "c", "Control");
  await cursorRow(page, "Cancelled: nothing of the statement was kept.", 1, 1000);
  assert(Date.now() - pressed < 1000, `cancelled after ${Date.now() - pressed} ms`);
  await cursorRow(page, prompt);
  await enter(page, "SHOW R2 ;");
  await waitFor(page, "81 tuples");
  await enter(page, "SHOW R5 ;");
  await waitFor(page, "hint: ");
}

// A file brought in by the button's file chooser.
async function bringIn(page, name, text) {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "relsh-page-"));
  const file = path.join(folder, name);
  fs.writeFileSync(file, text);
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#bring")]);
  await chooser.accept([file]);
  const listed = `${name} (${Buffer.byteLength(text)} bytes)`;
  await page.waitForFunction((l) => document.getElementById("files").textContent.includes(l), {}, listed);
  fs.rmSync(folder, { recursive: true });
  await page.focus(".xterm-helper-textarea");
}

// A teacher's exercise brought in, then opened.
async function broughtIn(page) {
  await bringIn(page, "exercise.txt", "CREATE TABLE Ex ( A INTEGER ) PRIMARY KEY ( A ) ;\n" +
    "INSERT INTO Ex VALUES FROM ( 7 ) ;\n");
  await enter(page, "OPEN exercise ;");
  await enter(page, "SHOW Ex ;");
  await waitFor(page, "1 tuple");
}

// After a cancel the new worker replays the run on its files as they were at each step: the
// OPEN reads the exercise it read then, not the one brought in over it since.
async function replayedAsItRan(page) {
  const other = "CREATE TABLE Other ( B INTEGER ) PRIMARY KEY ( B ) ;\n";
  await bringIn(page, "exercise.txt", other);
  await enter(page, "R5 <- R4 * Food * Food * Food ;");
  await new Promise((resolve) => setTimeout(resolve, 300));
  await key(page, "c", "Control");
  await cursorRow(page, prompt);
  await enter(page, "SHOW Ex ;");
  await waitFor(page, "1 tuple");
  await enter(page, "OPEN exercise ;");
  await enter(page, "SHOW Other ;");
  await waitFor(page, "0 tuples");
}

async function latexText(page) {
  await enter(page, 'LATEX select ( Age > "4" ) Pets ;');
  await waitFor(page, "\\sigma");
  await page.waitForFunction(() => document.getElementById("text").textContent.includes("expression.tex"));
}

async function savedAndReopened(page) {
  await enter(page, "SAVE pets ;");
  await waitFor(page, "pets.txt");
  await page.waitForFunction(() => document.getElementById("files").textContent.includes("pets.txt"));
  await page.reload();
  await ready(page);
  await key(page, "ArrowUp"); // the history outlives the reload
  await cursorRow(page, `${prompt} SAVE pets ;`);
  await key(page, "u", "Control");
  await key(page, "r", "Control"); // and Ctrl-R searches it
  await page.keyboard.type("SHOW P");
  await cursorRow(page, "(reverse-i-search)`SHOW P': SHOW Pets ;");
  await key(page, "g", "Control");
  await cursorRow(page, prompt);
  await enter(page, "OPEN pets ;");
  await enter(page, "SHOW Pets ;");
  const shown = await waitFor(page, "2 tuples");
  assert.match(shown, /│ Tom +│ +5 │/);
  assert(!shown.includes("│ Old"), shown);
}

// A cancel after this run saved over the file it opened: the rebuilt run's log is the one the
// run had, so that the next SAVE writes the same statements.
async function replayedOnTheFilesItFound(page) {
  await enter(page, "CREATE TABLE After ( A INTEGER ) PRIMARY KEY ( A ) ;");
  await enter(page, "SAVE pets ;");
  const [written] = (await waitFor(page, "pets.txt")).match(/\d+ statements were written/);
  await enter(page, "R5 <- R4 * Food * Food * Food ;");
  await new Promise((resolve) => setTimeout(resolve, 300));
  await key(page, "c", "Control");
  await cursorRow(page, prompt);
  await enter(page, "SAVE pets ;");
  await waitFor(page, `${written} to pets.txt.`);
}

// EXIT ; with an unsaved statement is held back; the second ends the run, and Enter starts
// another.
async function leaving(page) {
  await enter(page, "CREATE TABLE L ( A INTEGER ) PRIMARY KEY ( A ) ;");
  await enter(page, "EXIT ;");
  await waitFor(page, "of this run would be lost");
  await enter(page, "EXIT ;");
  await waitFor(page, "The run has ended with status 0.");
  await key(page, "Enter");
  await waitFor(page, "Type HELP ;");
  await enter(page, "SHOW Pets ;");
  await waitFor(page, "hint: ");
}

// Leaving the page with a statement no SAVE has written asks first.
async function guardedReload(page) {
  await enter(page, "CREATE TABLE G ( A INTEGER ) PRIMARY KEY ( A ) ;");
  await cursorRow(page, prompt);
  const asked = new Promise((resolve, reject) => {
    page.once("dialog", (dialog) => dialog.accept().then(() => resolve(dialog.type())));
    setTimeout(() => reject(new Error("the reload asked nothing")), 5000);
  });
  await Promise.all([page.reload(), asked.then((type) => assert.strictEqual(type, "beforeunload"))]);
  await ready(page);
}

(async () => {
  const server = await serve(site);
  const browser = await launch();
  let failed = false;
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1200, height: 1000 });
    watch(page);
    page.on("workercreated", (worker) =>
      worker.on("console", (message) => message.type() === "error" && errors.push(message.text())),
    );
    await startsInTime(page, `http://127.0.0.1:${server.address().port}/`);
    const steps = [mistakeAndUndo, tabAndTable, clearedLine, edited, cancelled, broughtIn, replayedAsItRan, latexText,
      savedAndReopened, replayedOnTheFilesItFound, leaving, guardedReload];
    for (const step of steps) {
      await step(page);
      console.log(`ok: ${step.name}`);
    }
    assert.deepStrictEqual(errors, [], "the page logged errors");
  } catch (error) {
    console.error(error);
    failed = true;
  } finally {
    await browser.close();
    server.close();
  }
  process.exit(failed ? 1 : 0);
})();
