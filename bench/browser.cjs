// The page beside the native program: the site's gzipped size, the page's start-up, and the
// load and union workloads of gen.py timed by relsh itself (TIMER ON ;) in both, the files
// brought into the page by its button as a student would.
//   node bench/browser.cjs [N] [RUNS] [NATIVE_RELSH] [SITE]
// Defaults: 1000000, 3, build/release/app/relsh, build/wasm/web (bash .ci/install wasm bench;
// cmake --workflow --preset release; cmake --workflow --preset wasm).
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");

const root = path.resolve(__dirname, "..");
const { serve } = require(path.join(root, "web/serve.cjs"));
const { launch } = require(path.join(root, "web/browser.cjs"));
const { gzippedSize } = require(path.join(root, "web/site_size.cjs"));

const [n = "1000000", runs = "3", native = "build/release/app/relsh", site = "build/wasm/web"] =
  process.argv.slice(2);

// The statements of a workload: the lines before the timer starts, then the timed ones.
const workloads = {
  load: { files: ["load.txt"], untimed: ["TRACE OFF ;"], timed: ["OPEN load ;"] },
  union: {
    files: ["setops_load.txt"],
    untimed: ["TRACE OFF ;", "OPEN setops_load ;"],
    timed: ["U <- T + S ;"],
  },
};

// "Time: 1.234 s" or "Time: 12.3 ms", in seconds.
function seconds(text) {
  const [, value, unit] = text.match(/Time: ([0-9.]+) (s|ms)/);
  return Number(value) / (unit === "ms" ? 1000 : 1);
}

// The native program on every core, on one as the page runs, and the page's module under node.
const programs = {
  native: [path.resolve(native)],
  "1 core": ["taskset", "-c", "0", path.resolve(native)],
  node: ["node", path.resolve(site, "../app/relsh.js")],
};

function programTime(folder, workload, program) {
  const { untimed, timed } = workloads[workload];
  const input = [...untimed, "TIMER ON ;", ...timed].join("\n") + "\n";
  const [command, ...args] = programs[program];
  const output = execFileSync(command, [...args, "-x", "--quiet"], { cwd: folder, input });
  const times = output.toString().match(/Time: [0-9.]+ m?s/g);
  return times.slice(-timed.length).reduce((sum, time) => sum + seconds(time), 0);
}

// The rows of the terminal from the prompt that read `line` on, from its buffer.
const rowsSince = (page, line) =>
  page.evaluate((wanted) => {
    const buffer = terminal.buffer.active;
    const rows = [];
    for (let i = 0; i < buffer.length; i++) rows.push(buffer.getLine(i).translateToString(true));
    const at = rows.findLastIndex((row) => row.endsWith(wanted));
    return at < 0 ? [] : rows.slice(at + 1);
  }, line);

async function typeLine(page, line) {
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
  await page.waitForFunction(
    (wanted) => {
      const buffer = terminal.buffer.active;
      const row = buffer.getLine(buffer.baseY + buffer.cursorY).translateToString(true);
      return state === "editing" && kept[kept.length - 1] === wanted && row.startsWith("Enter");
    },
    { timeout: 600000, polling: 50 },
    line,
  );
}

async function pageTime(browser, url, folder, workload) {
  const { files, untimed, timed } = workloads[workload];
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.relshReadyAt && state === "editing");
  const [chooser] = await Promise.all([page.waitForFileChooser(), page.click("#bring")]);
  await chooser.accept(files.map((file) => path.join(folder, file)));
  await page.waitForFunction(
    (names) => names.every((name) => document.getElementById("files").textContent.includes(name)),
    { timeout: 120000 },
    files,
  );
  await page.focus(".xterm-helper-textarea");
  for (const line of [...untimed, "TIMER ON ;"]) await typeLine(page, line);
  let total = 0;
  for (const line of timed) {
    await typeLine(page, line);
    total += seconds((await rowsSince(page, line)).join("\n"));
  }
  await page.close({ runBeforeUnload: false });
  return total;
}

// The page's start-up: the first visit of a fresh profile, then reloads.
async function startUps(url) {
  const browser = await launch();
  const page = await browser.newPage();
  const times = [];
  for (let i = 0; i < 5; i++) { // the median of four reloads
    if (i === 0) await page.goto(url);
    else await page.reload();
    await page.waitForFunction(() => window.relshReadyAt);
    times.push(await page.evaluate(() => window.relshReadyAt));
  }
  await browser.close();
  return { first: times[0], reloads: median(times.slice(1)) };
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

(async () => {
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "relsh-bench-"));
  execFileSync("python3", [path.join(root, "bench/gen.py"), n, folder], { stdio: "ignore" });
  const server = await serve(path.resolve(site));
  const url = `http://127.0.0.1:${server.address().port}/`;
  console.log(`site: ${(gzippedSize(path.resolve(site)) / 1024).toFixed(1)} KB gzipped`);
  const start = await startUps(url);
  console.log(
    `start-up: ${start.first.toFixed(0)} ms first visit, ${start.reloads.toFixed(0)} ms reload`,
  );
  const names = Object.keys(programs);
  console.log(`workload N ${names.map((name) => `${name} s`).join(" ")} page s, page/(1 core)`);
  for (const workload of Object.keys(workloads)) {
    const times = Object.fromEntries([...names, "page"].map((name) => [name, []]));
    for (let r = 0; r < Number(runs); r++) {
      for (const name of names) times[name].push(programTime(folder, workload, name));
      const browser = await launch();
      times.page.push(await pageTime(browser, url, folder, workload));
      await browser.close();
    }
    const medians = Object.values(times).map(median);
    const ratio = median(times.page) / median(times["1 core"]);
    console.log(`${workload} ${n} ${medians.map((t) => t.toFixed(3)).join(" ")}, ${ratio.toFixed(1)}`);
  }
  server.close();
  fs.rmSync(folder, { recursive: true, force: true });
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
