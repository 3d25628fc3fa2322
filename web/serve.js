// serve.js - serves a built page folder on this machine only:
//   node web/serve.js FOLDER [PORT]
// (scripts/serve-web; the browser tests start it too). Prints the address
// once it listens. Files are sent gzipped to a browser that accepts it.
'use strict';
const http = require('http');
const fs = require('fs');
const path = require('path');
const zlib = require('zlib');

const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.webmanifest': 'application/manifest+json',
  '.png': 'image/png',
};
// Kinds whose files are compressed already.
const STORED = new Set(['.png']);

// Whether an Accept-Encoding header lets the answer be gzipped: "gzip" (or
// "x-gzip", or "*" where gzip is not named) with a weight above 0.
function acceptsGzip(header) {
  let gzip = null;
  let any = null;
  for (const part of String(header || '').split(',')) {
    const [name, ...params] = part.trim().toLowerCase().split(';').map((s) => s.trim());
    const q = params.find((p) => p.startsWith('q='));
    const weight = q === undefined ? 1 : Number(q.slice(2));
    if (name === 'gzip' || name === 'x-gzip') gzip = Math.max(gzip ?? 0, weight || 0);
    else if (name === '*') any = weight || 0;
  }
  return (gzip ?? any ?? 0) > 0;
}

// The gzipped copy of each file sent so far, while the file is unchanged.
const gzipped = new Map();  // file -> {mtimeMs, size, data}
function gzipOf(file, stat, data, done) {
  const kept = gzipped.get(file);
  if (kept && kept.mtimeMs === stat.mtimeMs && kept.size === stat.size) {
    done(kept.data);
    return;
  }
  zlib.gzip(data, (err, packed) => {
    if (err) {
      done(null);
      return;
    }
    gzipped.set(file, {mtimeMs: stat.mtimeMs, size: stat.size, data: packed});
    done(packed);
  });
}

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
    fs.stat(file, (err, stat) => {
      fs.readFile(file, (err2, data) => {
        if (err || err2 || !stat.isFile()) {
          res.writeHead(404).end();
          return;
        }
        const headers = {'Content-Type': TYPES[path.extname(file)], 'Cache-Control': 'no-cache'};
        const send = (body) => res.writeHead(200, {...headers, 'Content-Length': body.length}).end(body);
        if (STORED.has(path.extname(file))) {
          send(data);
          return;
        }
        headers['Vary'] = 'Accept-Encoding';
        if (!acceptsGzip(req.headers['accept-encoding'])) {
          send(data);
          return;
        }
        gzipOf(file, stat, data, (packed) => {
          if (packed) headers['Content-Encoding'] = 'gzip';
          send(packed || data);
        });
      });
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
