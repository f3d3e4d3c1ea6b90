// The real window (the built application) driven through WebKitWebDriver, for the page's tests
// that need the desktop shell itself. Each window gets an X server of its own, whose screen makes
// the window 1380 × 1620 (it takes half the screen's width), and scratch data and cache folders;
// the cache holds the model stand-in's runtime, so the engine set-up finds it there, starts it on
// a free port of its own and finds both models present. The page is opened with its test hooks,
// so window.__vtShell is there as in the mock-core tests.
//
// Needs Xvfb, WebKitWebDriver and VT_BUILD_DIR (the build folder: the application with its
// registry stand-in, and standin-runtime/).
import { spawn } from 'node:child_process';
import { cp, mkdir, mkdtemp, readdir, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { existsSync } from 'node:fs';
import net from 'node:net';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before } from 'node:test';

const MODELS = ['gemma4:12b', 'glm-ocr:q8_0'];
const APP_NAME = 'vantorel-local';
export const PAGE_URL = 'app://localhost/index.html';
// Generous: a loaded machine can take most of a minute to start the application.
const REQUEST_MS = 30_000;
const START_MS = 90_000;
const READY_MS = 60_000;
const SCREEN = '2760x1800x24';

const buildDir = () => process.env.VT_BUILD_DIR ?? '';
// The application built with its registries aimed at a loopback stand-in: no test reaches a
// real registry, though the look-ups start by themselves after every analysis.
const appBinary = () => path.join(buildDir(), `${APP_NAME}-standin`);
const standinRuntime = () => path.join(buildDir(), 'standin-runtime', 'ollama-rt');

const onPath = (program) => (process.env.PATH ?? '').split(':').some((dir) => dir && existsSync(path.join(dir, program)));

// Why the real window cannot run here, or null when it can.
export function realWindowSkipReason() {
  for (const program of ['Xvfb', 'WebKitWebDriver']) {
    if (!onPath(program)) return `${program} is not installed`;
  }
  if (!buildDir()) return 'VT_BUILD_DIR is not set';
  if (!existsSync(appBinary())) return `no application at ${appBinary()}`;
  if (!existsSync(path.join(standinRuntime(), 'ollama'))) return 'build the model-standin target first';
  return null;
}

const sleep = (ms) => new Promise((resolve) => { setTimeout(resolve, ms); });

export async function until(test, limitMs, what) {
  const started = Date.now();
  for (;;) {
    const value = await test();
    if (value) return value;
    if (Date.now() - started > limitMs) throw new Error(`timed out waiting for ${what}`);
    await sleep(50);
  }
}

function portOpen(port) {
  return new Promise((resolve) => {
    const socket = net.connect({ host: '127.0.0.1', port });
    socket.setTimeout(1000);
    socket.once('connect', () => { socket.destroy(); resolve(true); });
    socket.once('timeout', () => { socket.destroy(); resolve(false); });
    socket.once('error', () => resolve(false));
  });
}

// A port from the kernel's range for outgoing connections (32768 and up) can be taken by
// some program's connection before our server binds it: ports are taken from below that
// range instead, checked free when asked.
const LOW_PORT = 20000;
const LOW_PORTS = 12000;

function canListen(port) {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.once('error', () => resolve(false));
    server.listen(port, '127.0.0.1', () => server.close(() => resolve(true)));
  });
}

async function freePort() {
  for (let tries = 0; tries < 200; tries += 1) {
    const port = LOW_PORT + Math.floor(Math.random() * LOW_PORTS);
    if (await canListen(port)) return port;
  }
  throw new Error(`no free port between ${LOW_PORT} and ${LOW_PORT + LOW_PORTS}`);
}

// An X server on a free display; it writes the display's number to descriptor 3 once it listens.
async function startDisplay() {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', SCREEN, '-nolisten', 'tcp'], {
    stdio: ['ignore', 'ignore', 'pipe', 'pipe'],
  });
  let log = '';
  server.stderr.on('data', (chunk) => { log += chunk; });
  const stop = async () => {
    if (server.exitCode !== null || server.signalCode !== null) return;
    const ended = new Promise((resolve) => { server.once('exit', resolve); });
    server.kill('SIGTERM');
    await ended;
  };
  try {
    const display = await new Promise((resolve, reject) => {
      let text = '';
      server.stdio[3].on('data', (chunk) => {
        text += chunk;
        if (text.includes('\n')) resolve(`:${text.trim()}`);
      });
      server.once('exit', (code) => reject(new Error(`Xvfb ended (${code}): ${log}`)));
      setTimeout(() => reject(new Error(`Xvfb did not start: ${log}`)), START_MS);
    });
    return { display, stop };
  } catch (error) {
    await stop();
    throw error;
  }
}

// The record a finished set-up writes beside the runtime: every file with its size.
async function recordRuntime(runtime) {
  const files = {};
  for (const entry of await readdir(runtime, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const file = path.join(entry.parentPath ?? entry.path, entry.name);
    files[path.relative(runtime, file)] = (await stat(file)).size;
  }
  await writeFile(`${runtime}.record.json`, JSON.stringify({ archive: '', files }));
}

// Scratch folders: data, and a cache whose engine folder already holds the stand-in runtime.
async function scratchFolders(rules, modelPort) {
  const root = await mkdtemp(path.join(tmpdir(), 'vt-window-'));
  const data = path.join(root, 'data');
  const cache = path.join(root, 'cache');
  const runtime = path.join(cache, APP_NAME, 'engine', 'ollama-rt');
  await cp(standinRuntime(), runtime, { recursive: true });
  await recordRuntime(runtime);
  const rulesFile = path.join(root, 'rules.json');
  await writeFile(rulesFile, JSON.stringify(rules));
  // Saved exports land in a Downloads folder of the test's own, never the user's.
  const config = path.join(root, 'config');
  const downloads = path.join(root, 'Downloads');
  await mkdir(config);
  await mkdir(downloads);
  await writeFile(path.join(config, 'user-dirs.dirs'), `XDG_DOWNLOAD_DIR="${downloads}"\n`);
  return {
    root,
    downloads,
    env: {
      XDG_DATA_HOME: data,
      XDG_CACHE_HOME: cache,
      XDG_CONFIG_HOME: config,
      MODEL_STANDIN_RULES: rulesFile,
      MODEL_STANDIN_LOG: path.join(root, 'model-requests.ndjson'),
      // The runtime is in the cache; should the set-up look further, it finds nothing to fetch.
      VANTOREL_ENGINE_URL: `file://${path.join(root, 'no-runtime.tar.gz')}`,
      VANTOREL_ENGINE_PORT: String(modelPort),
      MESA_SHADER_CACHE_DISABLE: 'true',
      // Under Xvfb the DMA-BUF renderer draws one frame and then stalls: animation frames stop,
      // CSS animations hold their first frame and what fades in stays invisible to the driver.
      WEBKIT_DISABLE_DMABUF_RENDERER: '1',
    },
  };
}

// A W3C WebDriver client over HTTP; every request has a time-out.
function webDriverClient(port) {
  async function request(method, route, body, limitMs = REQUEST_MS) {
    let response;
    try {
      response = await fetch(`http://127.0.0.1:${port}${route}`, {
        method,
        headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
        body: body === undefined ? undefined : JSON.stringify(body),
        signal: AbortSignal.timeout(limitMs),
      });
    } catch (error) {
      throw new Error(`${method} ${route}: ${error.message}`);
    }
    const text = await response.text();
    let value;
    try {
      value = JSON.parse(text).value;
    } catch {
      throw new Error(`${method} ${route}: not JSON: ${text}`);
    }
    if (!response.ok) throw new Error(`${method} ${route}: ${JSON.stringify(value)}`);
    return value;
  }
  return { request };
}

// Opens the application in a new window and waits until its page has booted; models: those the
// model stand-in has from the start, pull: its rules for fetching the others, chat: its chat
// rules. Answers the window's operations; close() ends it and its model server.
export async function openRealWindow({ models = MODELS, chat = [], pull = {} } = {}) {
  const reason = realWindowSkipReason();
  if (reason) throw new Error(reason);
  const screen = await startDisplay();
  let modelPort;
  let scratch;
  let port;
  try {
    modelPort = await freePort();
    scratch = await scratchFolders({ models, chat, pull }, modelPort);
    port = await freePort();
  } catch (error) {
    await screen.stop();
    throw error;
  }
  const driver = spawn('WebKitWebDriver', [`--port=${port}`], {
    env: { ...process.env, ...scratch.env, DISPLAY: screen.display },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let driverLog = '';
  driver.stderr.on('data', (chunk) => { driverLog += chunk; });
  const client = webDriverClient(port);
  let session = '';

  // The application ends its model server as it quits: a server left running is a fault, and
  // the next session needs the port.
  async function endSession() {
    if (session) await client.request('DELETE', `/session/${session}`).catch(() => {});
    session = '';
    await until(async () => !(await portOpen(modelPort)), 15_000, `the model server on port ${modelPort} to end`);
  }

  async function close() {
    await endSession();
    if (driver.exitCode === null && driver.signalCode === null) {
      const ended = new Promise((resolve) => { driver.once('exit', resolve); });
      driver.kill('SIGTERM');
      await ended;
    }
    await screen.stop();
    // The web process may still be writing its caches for a moment after the window went.
    await rm(scratch.root, { recursive: true, force: true, maxRetries: 50, retryDelay: 100 });
  }

  const sessionPath = (route) => `/session/${session}${route}`;

  // Runs an asynchronous script in the page: its body calls done(value) to answer.
  async function run(body, ...args) {
    await client.request('POST', sessionPath('/timeouts'), { script: REQUEST_MS });
    return client.request('POST', sessionPath('/execute/async'), {
      script: `const done = arguments[arguments.length - 1];\n${body}`,
      args,
    }, REQUEST_MS + 5000);
  }

  // The value of a function (or its source text) called in the page with args, awaited.
  const evaluate = (expression, ...args) => run(`Promise.resolve((${expression})(...arguments))
    .then(done, (e) => done({ __failed: String(e) }));`, ...args).then((value) => {
    if (value?.__failed) throw new Error(value.__failed);
    return value;
  });

  // Waits until the expression answers a truthy value, which it returns.
  const waitFor = (expression, { args = [], timeout = READY_MS, what = String(expression) } = {}) => until(
    () => evaluate(expression, ...args),
    timeout,
    what,
  );

  async function element(css) {
    const found = await client.request('POST', sessionPath('/element'), { using: 'css selector', value: css });
    return Object.values(found)[0];
  }

  // A click through the automation, as the pointer would make it, once the element is shown and
  // nothing lies over it (the splash stays up while the engine set-up runs on a slow machine).
  async function click(css) {
    await waitFor((selector) => {
      const el = document.querySelector(selector);
      const box = el?.getBoundingClientRect();
      if (!box || el.getClientRects().length === 0) return false;
      const x = box.left + box.width / 2;
      const y = box.top + box.height / 2;
      if (x < 0 || y < 0 || x >= innerWidth || y >= innerHeight) return true;  // scrolled to by the click
      const hit = document.elementFromPoint(x, y);
      return hit !== null && el.contains(hit);
    }, { args: [css], what: `${css} free to click` });
    await client.request('POST', sessionPath(`/element/${await element(css)}/click`), {});
  }

  // A right-click through the automation, as the pointer's second button would make it.
  async function rightClick(css) {
    const origin = { 'element-6066-11e4-a52e-4f735466cecf': await element(css) };
    await client.request('POST', sessionPath('/actions'), {
      actions: [{
        type: 'pointer',
        id: 'mouse',
        parameters: { pointerType: 'mouse' },
        actions: [
          { type: 'pointerMove', origin, x: 0, y: 0 },
          { type: 'pointerDown', button: 2 },
          { type: 'pointerUp', button: 2 },
        ],
      }],
    });
    await client.request('DELETE', sessionPath('/actions'));
  }

  // The driver does not wait for loads (they can stall it): the page says it has booted. While
  // it loads a script may find no page to run in; that counts as not yet.
  async function booted() {
    await until(
      () => evaluate(() => window.__vtBooted === true && window.__vtShell !== undefined).catch(() => false),
      READY_MS,
      'the page to boot',
    );
  }

  // The engine set-up's end: ready, or its error (another program on the model port, say).
  async function engineReady() {
    const status = await waitFor(`() => window.vtBridge.invoke('engine_status')
      .then((s) => ((s.ollama && s.modelReady) || s.error ? s : null))`, { what: 'the engine set-up' });
    if (status.error) throw new Error(`the engine set-up failed: ${status.error}`);
  }

  // Waits until the analysis of the manuscript has ended and its record is in the library.
  const analysed = (key) => waitFor((k) => window.__vtShell.library.getRecord(k) !== null && window.__vtShell.state.analysingKey === null,
    { args: [key], what: `the analysis of ${key} to end` });

  // Drops a PDF from disk on the page, as a drag from the desktop would, and waits until the
  // workspace has it open.
  async function openPdf(file) {
    await engineReady();
    await waitFor('() => window.__vtShell.views.setup.isReady()', { what: 'the page to see the engine ready' });
    const bytes = (await readFile(file)).toString('base64');
    const name = path.basename(file);
    await evaluate(`(data, name) => {
      const bytes = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
      const files = new DataTransfer();
      files.items.add(new File([bytes], name, { type: 'application/pdf' }));
      const target = document.getElementById('app');
      target.dispatchEvent(new DragEvent('dragover', { bubbles: true, cancelable: true, dataTransfer: files }));
      target.dispatchEvent(new DragEvent('drop', { bubbles: true, cancelable: true, dataTransfer: files }));
      return true;
    }`, bytes, name);
    const key = `${name}:${Buffer.byteLength(bytes, 'base64')}`;
    await waitFor('(key) => window.__vtShell.state.openKey === key', { args: [key], what: `${name} to open` });
    return key;
  }

  async function startSession() {
    const created = await client.request('POST', '/session', {
      capabilities: {
        alwaysMatch: {
          browserName: APP_NAME,
          pageLoadStrategy: 'none',
          'webkitgtk:browserOptions': { binary: appBinary(), args: ['--automation'] },
        },
      },
    }, START_MS);
    session = created.sessionId;
    await client.request('POST', sessionPath('/url'), { url: `${PAGE_URL}?testHooks=1` });
    await booted();
  }

  // Quits the application and starts it again on the same data and cache folders.
  async function restart() {
    await endSession();
    await startSession();
  }

  try {
    await until(() => client.request('GET', '/status', undefined, 2000).catch(() => null), START_MS, 'WebKitWebDriver');
    await startSession();
  } catch (error) {
    await close().catch(() => {});
    throw new Error(`the real window did not open: ${error.message}\n${driverLog}`);
  }

  const libraryDir = path.join(scratch.env.XDG_DATA_HOME, APP_NAME, 'library');
  // The files of each manuscript's library folder.
  const libraryEntries = async () => {
    const entries = await readdir(libraryDir).catch(() => []);
    return Promise.all(entries.map(async (name) => (await readdir(path.join(libraryDir, name))).sort()));
  };
  // The model stand-in's requests so far, each {seq, method, path, body}.
  const modelRequests = async () => (await readFile(path.join(scratch.root, 'model-requests.ndjson'), 'utf8').catch(() => ''))
    .split('\n').filter(Boolean).map((line) => JSON.parse(line));
  return { run, evaluate, waitFor, click, rightClick, restart, openPdf, analysed, close, libraryDir, libraryEntries, downloadsDir: scratch.downloads,
    modelRequests, dataDir: path.join(scratch.env.XDG_DATA_HOME, APP_NAME), log: () => driverLog };
}

// One window for a test file's tests: suite.win, opened before them and closed after them;
// suite.skip, for each test's skip option, says why there is none.
export function realWindowSuite(options) {
  const suite = { skip: realWindowSkipReason() ?? false, win: null };
  before(async () => {
    if (!suite.skip) suite.win = await openRealWindow(options);
  });
  after(async () => {
    await suite.win?.close();
  });
  return suite;
}
