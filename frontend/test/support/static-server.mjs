// A small static server on the loopback interface for the browser tests: serves dist/ with the
// content types and the policy header the shell sends, plus any extra routes a test adds.
import { readFile } from 'node:fs/promises';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const frontendRoot = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8', '.png': 'image/png' };

export async function manifest() {
  return JSON.parse(await readFile(path.join(frontendRoot, 'gen/manifest.json'), 'utf8'));
}

// routes: path -> async () => {body, type?, headers?}; everything else comes from dist/.
export async function startServer(routes = {}) {
  const assets = new Map((await manifest()).map((a) => [a.path, a]));
  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    const pathname = url.pathname === '/' ? '/index.html' : url.pathname;
    try {
      if (pathname === '/favicon.ico') {
        res.writeHead(204).end();
        return;
      }
      if (routes[pathname]) {
        const { body, type, headers = {} } = await routes[pathname](url);
        res.writeHead(200, { 'Content-Type': type ?? TYPES[path.extname(pathname)], ...headers });
        res.end(body);
        return;
      }
      const asset = assets.get(pathname);
      if (!asset) {
        res.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': asset.contentType, 'Cache-Control': 'no-store' };
      if (asset.policy) headers['Content-Security-Policy'] = asset.policy;
      res.writeHead(200, headers);
      res.end(await readFile(path.join(frontendRoot, 'dist', pathname)));
    } catch (error) {
      res.writeHead(500).end(String(error));
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const { port } = server.address();
  return {
    origin: `http://127.0.0.1:${port}`,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}
