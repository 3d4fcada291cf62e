// Debian's Chromium, headless, driven by puppeteer-core (from web/node; it never downloads a
// browser of its own), for the tests and the benchmark.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { execFileSync } = require("child_process");
const puppeteer = require(path.join(__dirname, "node/node_modules/puppeteer-core"));

// CHROMIUM names the browser, else the one on PATH.
function chromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const name of ["chromium", "chromium-browser"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`]).toString().trim();
    } catch {
      // not this one
    }
  }
  throw new Error("no chromium on PATH: run bash .ci/install wasm, or set CHROMIUM");
}

// A browser with a profile of its own, removed when it closes.
async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), "relsh-chromium-"));
  const args = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  // Chromium will not start as root with its sandbox; nobody else needs it off.
  if (process.getuid?.() === 0) args.push("--no-sandbox");
  const browser = await puppeteer.launch({
    executablePath: chromium(),
    args,
    ignoreDefaultArgs: true,
    headless: true,
  });
  const close = browser.close.bind(browser);
  browser.close = async () => {
    await close();
    fs.rmSync(profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  };
  return browser;
}

module.exports = { launch };
