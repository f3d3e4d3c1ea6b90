// The development server: serves the built page (dist/) on the loopback interface to an ordinary
// browser, where the page runs on the mock core, and gives the mock the analyses a library folder
// of the desktop application holds. For development only: it is no part of the application.
//
//   node tools/dev-server.mjs --library ~/.local/share/vantorel-local/library \
//     [--inspect ../build/tools/vt-inspect] [--port 5173]
//
// GET  /dev-record             the stored analyses: [{key, name, title}]
// GET  /dev-record/{key}       one stored analysis
// GET  /dev-pages/{key}?count=N  its first N pages (at most 200) as page events, images under
//                               /dev-pages/{key}/{n}.png (rendered by vt-inspect page-images)
// GET  /dev-analyze            405: the engines can be run here
// POST /dev-analyze?name=NAME  runs the engines on the PDF sent (vt-inspect events) and adds
//                               the run's record to the list
import { execFile } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createLiveCore } from '../src/core-adapter.js';
import { createRunRecorder } from '../src/run-recorder.js';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const MAX_PAGES = 200;
const MAX_UPLOAD = 256 * 1024 * 1024;
const RENDER_TIMEOUT_MS = 5 * 60_000;
const ANALYZE_TIMEOUT_MS = 15 * 60_000;
const PAGE_SCALE = '1.5';

function run(file, args, timeout) {
  return new Promise((resolve, reject) => {
    execFile(file, args, { timeout, maxBuffer: 512 * 1024 * 1024, encoding: 'utf8' }, (error, stdout, stderr) => {
      if (error) reject(new Error(stderr.trim() || error.message));
      else resolve(stdout);
    });
  });
}

// Every manuscript folder of the library with a readable record: key → {key, name, title, record, pdf}.
export async function readLibrary(folder) {
  const entries = new Map();
  for (const dir of await readdir(folder, { withFileTypes: true }).catch(() => [])) {
    if (!dir.isDirectory()) continue;
    const place = path.join(folder, dir.name);
    try {
      const record = JSON.parse(await readFile(path.join(place, 'analysis.json'), 'utf8'));
      const key = String(record?.pdfKey ?? '').trim();
      if (key) entries.set(key, { key, name: record.name ?? '', title: record.title ?? '', record, pdf: path.join(place, 'doc.pdf') });
    } catch {
      // a folder without a readable record is not listed
    }
  }
  return entries;
}

// The record the run recorder makes of vt-inspect's event lines, as the window would store it.
export async function recordOfEvents(lines, name) {
  const events = lines.split('\n').filter(Boolean).map((line) => JSON.parse(line));
  const listeners = new Map();
  const transport = {
    listen(event, fn) {
      listeners.set(event, fn);
      return () => listeners.delete(event);
    },
    async invoke() {
      for (const { event, payload } of events) listeners.get(event)?.(payload);
      if (!events.some((e) => e.event === 'done' || e.event === 'error')) listeners.get('error')?.({ message: 'the engines ended without a result' });
    },
    channel: (onmessage) => ({ onmessage }),
  };
  let saved = null;
  const recorder = createRunRecorder({
    saveAnalysis: (pdfKey, record) => {
      saved = { ...record, pdfKey, analyzedAt: Date.now() };
    },
    runCoreOp: (start, hooks) => new Promise((resolve) => {
      const end = (hook) => (...args) => {
        hook?.(...args);
        resolve();
      };
      start({ ...hooks, onDone: end(hooks.onDone), onError: end(hooks.onError) });
    }),
  });
  const core = createLiveCore(transport, { scale: () => 1.5 });
  const file = { name, arrayBuffer: async () => new ArrayBuffer(0) };
  let failure = null;
  await recorder.run({ pdfKey: `${name}:0`, name, size: 0 }, (hooks) => core.analyze(file, hooks), {
    error: (message) => {
      failure = message;
    },
  });
  if (!saved) throw new Error(failure ?? 'the engines ended without a result');
  return saved;
}

function readBody(req, limit) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on('data', (chunk) => {
      size += chunk.length;
      if (size > limit) {
        reject(new Error('the file is too large'));
        req.destroy();
      } else {
        chunks.push(chunk);
      }
    });
    req.on('end', () => resolve(Buffer.concat(chunks)));
    req.on('error', reject);
  });
}

// Loopback alone does not stop other pages in the developer's browser: a foreign Host is DNS
// rebinding, and a foreign Origin on a POST is another site sending a file to the engines.
function fromOwnPage(req, port) {
  const hosts = [`127.0.0.1:${port}`, `localhost:${port}`];
  if (!hosts.includes(req.headers.host)) return false;
  const { origin } = req.headers;
  return req.method !== 'POST' || origin === undefined || hosts.some((h) => origin === `http://${h}`);
}

export async function startDevServer({ library, inspect, port = 0 }) {
  const stored = await readLibrary(library);
  const scratch = await mkdtemp(path.join(os.tmpdir(), 'vt-dev-'));
  const rendered = new Map();
  // Folder and upload names come from counters: map sizes shrink when entries are replaced.
  let folders = 0;
  let uploads = 0;
  const assets = new Map(JSON.parse(await readFile(path.join(root, 'gen/manifest.json'), 'utf8')).map((a) => [a.path, a]));

  // The first count pages of an entry, rendered once per count into a folder of their own.
  function pagesOf(entry, count) {
    const id = `${entry.key}\n${count}`;
    if (!rendered.has(id)) {
      const out = path.join(scratch, `p${folders++}`);
      const job = run(inspect, ['page-images', entry.pdf, out, '--pages', String(count), '--scale', PAGE_SCALE], RENDER_TIMEOUT_MS)
        .then(async () => ({ out, pages: JSON.parse(await readFile(path.join(out, 'pages.json'), 'utf8')) }));
      job.catch(() => rendered.get(id) === job && rendered.delete(id));
      rendered.set(id, job);
    }
    return rendered.get(id);
  }

  // A key analysed again keeps none of its old page images.
  function forgetPages(key) {
    for (const id of rendered.keys()) if (id.startsWith(`${key}\n`)) rendered.delete(id);
  }

  async function analyze(name, pdf) {
    const file = path.join(scratch, `upload-${uploads++}.pdf`);
    await writeFile(file, pdf);
    const lines = await run(inspect, ['events', file, '--toc'], ANALYZE_TIMEOUT_MS);
    const record = await recordOfEvents(lines, name);
    stored.delete(record.pdfKey);
    forgetPages(record.pdfKey);
    stored.set(record.pdfKey, { key: record.pdfKey, name, title: record.title ?? '', record, pdf: file });
    return record.pdfKey;
  }

  const json = (res, value, status = 200) => res.writeHead(status, { 'Content-Type': 'application/json' }).end(JSON.stringify(value));

  async function devRoute(req, res, url) {
    const [, route, rawKey, image] = url.pathname.split('/');
    const entry = rawKey === undefined ? null : stored.get(decodeURIComponent(rawKey));
    if (route === 'dev-record' && rawKey === undefined) {
      return json(res, [...stored.values()].map(({ key, name, title }) => ({ key, name, title })));
    }
    if (route === 'dev-analyze') {
      if (req.method !== 'POST') return res.writeHead(405, { Allow: 'POST' }).end();
      const name = path.basename(url.searchParams.get('name') || 'manuscript.pdf');
      const pdfKey = await analyze(name, await readBody(req, MAX_UPLOAD));
      return json(res, { name, pdfKey });
    }
    if (!entry) return res.writeHead(404).end();
    if (route === 'dev-record') return json(res, entry.record);
    if (route !== 'dev-pages') return res.writeHead(404).end();
    const count = Math.min(MAX_PAGES, Math.max(1, Number.parseInt(url.searchParams.get('count') ?? '', 10) || 1));
    if (image === undefined) {
      const { pages } = await pagesOf(entry, count);
      return json(res, pages.map((p) => ({ ...p, url: `/dev-pages/${encodeURIComponent(entry.key)}/${p.page}.png?count=${count}` })));
    }
    const page = /^(\d+)\.png$/.exec(image)?.[1];
    if (!page) return res.writeHead(404).end();
    const { out } = await pagesOf(entry, count);
    return res.writeHead(200, { 'Content-Type': 'image/png' }).end(await readFile(path.join(out, `${Number(page)}.png`)));
  }

  const server = http.createServer(async (req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    try {
      if (!fromOwnPage(req, server.address().port)) {
        res.writeHead(403).end();
        return;
      }
      if (url.pathname.startsWith('/dev-')) {
        await devRoute(req, res, url);
        return;
      }
      if (url.pathname === '/favicon.ico') {
        res.writeHead(204).end();
        return;
      }
      const asset = assets.get(url.pathname === '/' ? '/index.html' : url.pathname);
      if (!asset) {
        res.writeHead(404).end();
        return;
      }
      const headers = { 'Content-Type': asset.contentType, 'Cache-Control': 'no-store' };
      if (asset.policy) headers['Content-Security-Policy'] = asset.policy;
      res.writeHead(200, headers).end(await readFile(path.join(root, 'dist', asset.path)));
    } catch (error) {
      if (!res.headersSent) res.writeHead(500, { 'Content-Type': 'text/plain' });
      res.end(String(error?.message ?? error));
    }
  });
  // Loopback only: the server reads the user's library and runs the engines on what it is sent.
  await new Promise((resolve) => server.listen(port, '127.0.0.1', resolve));
  return {
    origin: `http://127.0.0.1:${server.address().port}`,
    async close() {
      await new Promise((resolve) => server.close(resolve));
      await rm(scratch, { recursive: true, force: true });
    },
  };
}

function option(args, name, fallback) {
  const at = args.indexOf(name);
  return at >= 0 && args[at + 1] ? args[at + 1] : fallback;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  const library = option(args, '--library', path.join(os.homedir(), '.local/share/vantorel-local/library'));
  const inspect = option(args, '--inspect', path.join(root, '../build/tools/vt-inspect'));
  const server = await startDevServer({ library, inspect, port: Number(option(args, '--port', '5173')) });
  console.log(`development server: ${server.origin}/index.html?record=`);
}
