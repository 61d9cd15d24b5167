// Runs one of the engine's WebAssembly programs under Node with the given
// arguments: node web/run_under_node.js PROGRAM.js ARGS...
// Qt's programs are modules: main runs when their factory is called.
'use strict';
const path = require('path');
const [program, ...args] = process.argv.slice(2);
const factory = require(path.resolve(program));
factory({
  arguments: args,
  print: (text) => process.stdout.write(text + '\n'),
  printErr: (text) => process.stderr.write(text + '\n'),
  onExit: (code) => { process.exitCode = code; },
}).catch((error) => {
  process.stderr.write(`${program}: ${error}\n`);
  process.exitCode = 2;
});
