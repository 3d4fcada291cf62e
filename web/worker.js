// The engine's side of the page. The module runs in this worker, so that a long statement never
// holds the page up, and the page cancels one by ending the worker and starting another, which
// replays what the first had done. Save files live in /files, kept in the browser's IndexedDB
// across reloads; /start keeps them as they were when the run began, for the replay to read
// and write as the run did.
"use strict";

var Module = {};
const relshRuntime = new Promise((resolve) => {
  Module.onRuntimeInitialized = resolve;
});
importScripts("relsh.js");

// In a scope of its own: the module's script has globals of many names (run, among them).
(() => {
  const folder = "/files";
  const atStart = "/start";
  let muted = false; // while a new worker replays what the one it replaces had run

  // Standard output and error go to the page a write at a time, not a byte at a time.
  function attachOutput() {
    const device = FS.makedev(64, 0);
    FS.registerDevice(device, {
      open() {},
      close() {},
      read() {
        return 0;
      },
      write(stream, buffer, offset, length) {
        if (!muted && length > 0) {
          const bytes = new Uint8Array(buffer.subarray(offset, offset + length)); // of HEAP8
          self.postMessage({ type: "output", bytes }, [bytes.buffer]);
        }
        return length;
      },
    });
    FS.mkdev("/dev/page", device);
    // The lowest descriptors free are taken: standard output, then standard error.
    FS.close(FS.streams[1]);
    FS.close(FS.streams[2]);
    FS.open("/dev/page", "w");
    FS.open("/dev/page", "w");
  }

  // true: the files as IndexedDB keeps them; false: IndexedDB as the files are.
  function sync(populate) {
    return new Promise((resolve, reject) => {
      FS.syncfs(populate, (error) => (error ? reject(error) : resolve()));
    });
  }

  const names = (directory) =>
    FS.readdir(directory).filter((name) => FS.isFile(FS.stat(`${directory}/${name}`).mode));

  function files() {
    return names(folder)
      .map((name) => ({ name, size: FS.stat(`${folder}/${name}`).size }))
      .sort((a, b) => a.name.localeCompare(b.name));
  }

  const contents = (directory) =>
    new Map(names(directory).map((name) => [name, FS.readFile(`${directory}/${name}`)]));

  // Makes `directory` hold `files` alone. A file kept is written over in place, so that it stays
  // the file the run may have opened.
  function makeHold(directory, files) {
    for (const name of names(directory)) if (!files.has(name)) FS.unlink(`${directory}/${name}`);
    for (const [name, bytes] of files) FS.writeFile(`${directory}/${name}`, bytes);
  }

  // A string for the module, in its own memory rather than on its stack, which a long line would
  // overflow.
  function withText(texts, call) {
    const pointers = texts.map((text) => {
      const size = lengthBytesUTF8(text) + 1;
      const pointer = _malloc(size);
      stringToUTF8(text, pointer, size);
      return pointer;
    });
    try {
      return call(...pointers);
    } finally {
      pointers.forEach((pointer) => _free(pointer));
    }
  }

  // A line typed (null for Ctrl-D), or a file brought in or removed through the page.
  function run(done) {
    if (done === null || typeof done === "string") return runLine(done);
    if (done.put) FS.writeFile(`${folder}/${done.put}`, new Uint8Array(done.bytes));
    else if (names(folder).includes(done.remove)) FS.unlink(`${folder}/${done.remove}`);
    return -1;
  }

  function runLine(line) {
    return line === null ? _relsh_end() : withText([line], (text) => _relsh_line(text));
  }

  async function state() {
    await sync(false);
    return { unsaved: _relsh_unsaved(), files: files() };
  }

  async function start({ columns, rows, replay }) {
    await relshRuntime;
    attachOutput();
    for (const directory of [folder, atStart]) {
      FS.mkdir(directory);
      FS.mount(IDBFS, {}, directory);
    }
    await sync(true);
    FS.chdir(folder);
    if (replay.length === 0) {
      makeHold(atStart, contents(folder));
      _relsh_start(columns, rows);
    } else {
      // The replay runs on the files as the run found them, and leaves them as they are now.
      const now = contents(folder);
      makeHold(folder, contents(atStart));
      muted = true;
      _relsh_start(columns, rows);
      replay.forEach(run);
      muted = false;
      makeHold(folder, now);
    }
    const texts = { prompt: UTF8ToString(_relsh_prompt()), cancelled: UTF8ToString(_relsh_cancelled()) };
    self.postMessage({ type: "ready", texts, ...(await state()) });
  }

  const handlers = {
    start,
    async line({ line }) {
      const status = run(line);
      self.postMessage({ type: "done", status, ...(await state()) });
    },
    async complete({ before, prefix, after }) {
      const answer = withText([before, prefix, after], (b, p, a) =>
        UTF8ToString(_relsh_complete(b, p, a)),
      );
      self.postMessage({ type: "completion", answer });
    },
    async resize({ columns, rows }) {
      _relsh_resize(columns, rows);
    },
    async put({ name, bytes }) {
      run({ put: name, bytes });
      self.postMessage({ type: "files", ...(await state()) });
    },
    async remove({ name }) {
      run({ remove: name });
      self.postMessage({ type: "files", ...(await state()) });
    },
    async get({ name }) {
      const bytes = FS.readFile(`${folder}/${name}`);
      self.postMessage({ type: "file", name, bytes }, [bytes.buffer]);
    },
  };

  // One message at a time, in order: a line never starts before the one before it has ended.
  let queue = Promise.resolve();
  self.onmessage = (event) => {
    queue = queue
      .then(() => handlers[event.data.type](event.data))
      .catch((error) => self.postMessage({ type: "failure", message: String(error) }));
  };
})();
