// serve.js - serves a built page folder on this machine only:
//   node web/serve.js FOLDER [PORT]
// (scripts/serve-web; the browser tests start it too). Prints the address
// once it listens.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};

// Starts serving folder on 127.0.0.1; resolves to the server once it listens.
function serve(folder, port = 0) {
  const root = path.resolve(folder);
  const server = http.createServer((req, res) => {
    let name;
    try {
      name = decodeURIComponent(new URL(req.url, 'http://localhost').pathname);
    } catch {
      res.writeHead(400).end();  // a broken escape such as "%" or "%zz"
      return;
    }
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(root, path.normalize(name));
    // Only files inside the folder, and only its page's kinds of file; no
    // file name holds a NUL byte (the file system calls throw on one).
    if (!file.startsWith(root + path.sep) || !(path.extname(file) in TYPES) || file.includes('\0')) {
      res.writeHead(404).end();
      return;
    }
    fs.readFile(file, (err, data) => {
      if (err) {
        res.writeHead(404).end();
        return;
      }
      res.writeHead(200, {'Content-Type': TYPES[path.extname(file)], 'Cache-Control': 'no-cache'});
      res.end(data);
    });
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

module.exports = {serve};

if (require.main === module) {
  const [folder, port] = process.argv.slice(2);
  if (!folder || !fs.existsSync(path.join(folder, 'index.html'))) {
    console.error('usage: node web/serve.js FOLDER [PORT]  (FOLDER holds index.html; build it with scripts/build-web)');
    process.exit(2);
  }
  serve(folder, Number(port || 8000)).then((server) => {
    console.log(`kovrin: open http://127.0.0.1:${server.address().port}/ in a browser (Ctrl+C stops)`);
  }, (err) => {
    console.error(`serve.js: ${err.message}`);
    process.exit(1);
  });
}
