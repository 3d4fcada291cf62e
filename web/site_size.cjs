// The site's size as a browser fetches it compressed: every file gzipped at the highest level,
// added up, against a budget in KB.
//   node site_size.cjs SITE BUDGET_KB
"use strict";
const fs = require("fs");
const path = require("path");
const zlib = require("zlib");

function gzippedSize(site) {
  return fs
    .readdirSync(site)
    .filter((name) => /\.(html|js|css|wasm)$/.test(name))
    .reduce((sum, name) => {
      const bytes = fs.readFileSync(path.join(site, name));
      return sum + zlib.gzipSync(bytes, { level: 9 }).length;
    }, 0);
}

module.exports = { gzippedSize };

if (require.main === module) {
  const [site, budget] = process.argv.slice(2);
  const kb = gzippedSize(site) / 1024;
  console.log(`the site: ${kb.toFixed(1)} KB gzipped (budget ${budget} KB)`);
  process.exit(kb <= Number(budget) ? 0 : 1);
}
