// Reads an ADIF file with the independent reader adif-parser-ts and prints
// its header fields and records as "field=value" lines, for the ADIF
// export's tests. The file is read byte for byte (latin1), as ADIF lengths
// count bytes, and each value is then decoded as UTF-8.
// Usage: node adif_read.js NODE_DIR FILE
'use strict';
const fs = require('fs');
const path = require('path');
const {AdifParser} = require(path.join(process.argv[2], 'node_modules', 'adif-parser-ts'));

const parsed = AdifParser.parseAdi(fs.readFileSync(process.argv[3], 'latin1'));
const utf8 = (value) => Buffer.from(value, 'latin1').toString('utf8');
const lines = [];
for (const [name, value] of Object.entries(parsed.header || {}))
  if (name !== 'text') lines.push(`header ${name}=${utf8(value)}`);
(parsed.records || []).forEach((record, i) => {
  lines.push(`record ${i + 1}`);
  for (const [name, value] of Object.entries(record)) lines.push(`${name}=${utf8(value)}`);
});
process.stdout.write(lines.join('\n') + '\n');
