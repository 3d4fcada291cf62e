// Runs the SQL statements on standard input, one a line, in an in-memory DuckDB on all cores.
// A line "-- LABEL" times the statement after it under LABEL (times of one label add up);
// "-- rows" or "-- LABEL rows" also writes the statement's rows to standard output, a line a
// row, its values between "|". The times go to the file named by the first argument, as JSON.
//
//     node bench/duckdb.mjs TIMES.json < workload.duck
import { readFileSync, writeFileSync, writeSync } from 'node:fs';
import { createRequire } from 'node:module';

// `bash .ci/install bench` puts the package in bench/node.
const require = createRequire(new URL('./node/package.json', import.meta.url));
const { DuckDBInstance } = require('@duckdb/node-api');

const connection = await (await DuckDBInstance.create(':memory:')).connect();
const times = {};
let label = null;
let rows = false;
for (const line of readFileSync(0, 'utf8').split('\n')) {
  if (line.startsWith('-- ')) {
    const words = line.slice(3).split(' ');
    rows = words.includes('rows');
    label = words[0] === 'rows' ? null : words[0];
    continue;
  }
  if (line.trim() === '') continue;
  const start = process.hrtime.bigint();
  if (rows) {
    const result = await connection.stream(line);
    for (let chunk = await result.fetchChunk(); chunk && chunk.rowCount > 0;
         chunk = await result.fetchChunk()) {
      writeSync(1, chunk.getRows().map((row) => row.join('|')).join('\n') + '\n');
    }
  } else {
    await connection.run(line);
  }
  if (label !== null) times[label] = (times[label] ?? 0) + Number(process.hrtime.bigint() - start) / 1e9;
  label = null;
  rows = false;
}
writeFileSync(process.argv[2], JSON.stringify(times));
