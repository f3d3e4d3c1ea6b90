// The developer tools on the built page over the mock core: the menu behind an Alt-click on
// Customize, the runs and findings views, About, and the replay of stored analyses through the
// development server.
import assert from 'node:assert/strict';
import { existsSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { startDevServer } from '../../tools/dev-server.mjs';
import { launchChromium } from '../support/chromium.mjs';
import {
  dropFiles, libraryRecord, libraryStorage, pdfFile, shellPagesSuite, workspacePage,
} from '../support/shell-page.mjs';
import { frontendRoot } from '../support/static-server.mjs';

const suite = shellPagesSuite();
const LIBRARY = path.join(frontendRoot, 'test/fixtures/dev-library');
const INSPECT = path.join(process.env.VT_BUILD_DIR ?? path.join(frontendRoot, '../build'), 'tools/vt-inspect');
const STANDIN = path.join(frontendRoot, 'test/fixtures/inspect-standin.mjs');

let browser;
const servers = [];
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
  for (const server of servers) await server.close();
});

const texts = (page, selector) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent.trim()), selector);
const runWindow = (page) => page.evaluate(() => ({
  hidden: document.getElementById('runModal').hidden,
  title: document.querySelector('#runModal .run-title').textContent,
}));

async function chooseDevItem(page, label) {
  await page.click('#checksToolsBtn', { modifiers: ['Alt'] });
  await page.click(`.run-menu .menu-item:has-text("${label}")`);
}

test('an Alt-click opens the developer menu; a plain click still opens Customize', async () => {
  const page = await workspacePage(suite.pages, { reducedMotion: 'reduce' });
  await page.click('#checksToolsBtn', { modifiers: ['Alt'] });
  assert.deepEqual(await texts(page, '.run-menu .menu-item'), ['Re-analyze', 'Analysis runs', 'Verified findings', 'About & legal']);
  assert.equal(await page.evaluate(() => document.getElementById('checksModal').hidden), true);
  const place = await page.evaluate(() => {
    const b = document.getElementById('checksToolsBtn').getBoundingClientRect();
    const m = document.querySelector('.run-menu');
    return {
      left: Number.parseFloat(m.style.left),
      top: Number.parseFloat(m.style.top),
      wantLeft: Math.max(8, b.left - m.offsetWidth - 10),
      wantTop: Math.max(8, Math.min(b.bottom - m.offsetHeight, window.innerHeight - m.offsetHeight - 8)),
    };
  });
  assert.ok(Math.abs(place.left - place.wantLeft) < 0.01 && Math.abs(place.top - place.wantTop) < 0.01, JSON.stringify(place));
  await page.mouse.click(600, 300);
  assert.equal(await page.locator('.run-menu').count(), 0);
  await page.click('#checksToolsBtn');
  assert.equal(await page.evaluate(() => document.getElementById('checksModal').hidden), false);
  assert.equal(await page.locator('.run-menu').count(), 0);
  assert.deepEqual(page.problems, []);
});

test('Analysis runs lists this window\'s runs, then the stored ones, with their step times', async () => {
  const fresh = await suite.pages.open();
  await fresh.evaluate(() => window.__vtShell.views.devTools.openRuns());
  assert.deepEqual(await texts(fresh, '#runBody .run-empty'), [
    'No analysis runs recorded yet. Analyze a manuscript (or re-analyze a stored one) to record its timings.',
  ]);

  const done = { ...libraryRecord('done.pdf:11'), run: { ms: 6000, error: null, steps: [{ text: 'Rendering pages…', at: 0 }, { text: 'Reading', at: 1500 }, { text: 'Checking', at: 4200 }] } };
  const failed = { ...libraryRecord('failed.pdf:12'), analyzedAt: 1_600_000_000_000, run: { ms: 800, error: 'the PDF is encrypted', steps: [] } };
  const page = await suite.pages.open({ storage: libraryStorage(done, failed) });
  await dropFiles(page, [pdfFile('fresh.pdf')]);
  await page.waitForFunction(() => window.__vtShell.library.getRecord('fresh.pdf:9') !== null, null, { timeout: 30000 });
  await chooseDevItem(page, 'Analysis runs');
  assert.deepEqual(await runWindow(page), { hidden: false, title: 'Analysis runs' });
  assert.deepEqual(await texts(page, '.run-name'), ['fresh.pdf', 'done.pdf', 'failed.pdf']);
  const cards = page.locator('.run-card');
  assert.deepEqual(await cards.nth(1).locator('.run-secs').allTextContents(), ['1.5s', '2.7s', '1.8s']);
  assert.match(await cards.nth(1).locator('.run-total').textContent(), / · 6\.0s$/);
  assert.equal(await cards.nth(2).locator('.run-total').textContent(), 'error');
  assert.equal(await cards.nth(2).locator('.run-facts').textContent(), 'the PDF is encrypted');
  assert.match(await cards.nth(0).locator('.run-facts').textContent(), /^4 authors \(unverified\) {2}· {2}8 refs, 1 uncited {2}· {2}1 tab, 2 fig {2}· {2}5 keywords {2}· {2}\d+ \+ \d+ words$/);
  await page.click('#runClose');
  assert.equal((await runWindow(page)).hidden, true);
});

test('Verified findings sums the log across manuscripts and exports it as JSON', async () => {
  const observations = {
    'paper.pdf:7': [{ subject: 'jump:a claim', text: 'a claim', verdict: 'incorrect', source: 'auto', firstSeenAt: 1, at: 2 }],
    'other.pdf:8': [
      { subject: 'ref:1', text: 'Ref one', verdict: 'correct', source: 'user', firstSeenAt: 1, at: 2 },
      { subject: 'ref:2', text: '', verdict: 'unverified', source: 'user', firstSeenAt: 1, at: 3 },
    ],
  };
  const page = await workspacePage(suite.pages, { storage: { 'vt.observations.v1': JSON.stringify(observations) } });
  await chooseDevItem(page, 'Verified findings');
  assert.deepEqual(await runWindow(page), { hidden: false, title: 'Verified findings' });
  assert.equal(await page.textContent('.run-summary'), '1 confirmed correct · 1 confirmed wrong · 1 left open, across 2 manuscript(s).');
  assert.deepEqual((await page.textContent('.run-findings')).split('\n'), ['✗ paper.pdf — a claim', '✓ other.pdf:8 — Ref one', '· other.pdf:8 — ref:2']);
  const download = page.waitForEvent('download');
  await page.click('.run-export');
  assert.equal((await download).suggestedFilename(), 'vantorel-observations.json');
  await page.waitForFunction(() => document.querySelector('.run-export').textContent.startsWith('Saved'));
  assert.equal(await page.textContent('.run-export'), 'Saved — (browser download) vantorel-observations.json');
});

test('About & legal opens from the library, with the version, the notices and links to the browser', async () => {
  const page = await suite.pages.open();
  await page.click('#aboutBtn');
  assert.deepEqual(await runWindow(page), { hidden: false, title: 'About & legal' });
  assert.equal(await page.textContent('.about-name'), 'Vantorel Doriv version 0.6.0');
  assert.deepEqual(await texts(page, '.about h4'), ['Network use', 'Terms', 'Uninstalling', 'Third-party notices']);
  assert.equal(await page.isVisible('.about-notice-text'), false);
  await page.click('.about-notices summary');
  const notices = await page.textContent('.about-notice-text');
  const first = (name) => notices.indexOf(name);
  assert.ok(first('Gemma 4') >= 0 && first('Gemma 4') < first('dayjs') && first('dayjs') < first('PDFium'), 'models first, then packages, then libraries');
  for (const name of ['bootstrap-icons', 'libcurl', 'WebKitGTK', 'GNU LGPL-2.1']) assert.ok(notices.includes(name), name);
  const links = await page.evaluate(() => [...document.querySelectorAll('.about a')].map((a) => a.target));
  assert.ok(links.length >= 5 && links.every((t) => t === '_blank'));
  await page.click('.about a:has-text("Apache License 2.0")');
  await page.waitForFunction(() => (window.__vtOpenedUrls ?? []).length > 0);
  assert.deepEqual(await page.evaluate(() => window.__vtOpenedUrls), ['https://www.apache.org/licenses/LICENSE-2.0']);
  assert.equal(await page.evaluate(() => document.body.textContent.includes('this Mac')), false);
});

// The page from a development server over a library folder, with the given query.
async function devPage({ inspect, query }) {
  const server = await startDevServer({ library: LIBRARY, inspect });
  servers.push(server);
  const page = await browser.newPage();
  const logged = [];
  page.on('console', (msg) => logged.push(msg.text()));
  await page.goto(`${server.origin}/index.html?testHooks=1&mockPageDelay=0&tableDelay=0${query}`);
  await page.waitForFunction(() => window.__vtShell?.views.setup.isReady(), null, { timeout: 60000 });
  page.logged = logged;
  return page;
}

const storedRecord = (page, key) => page.waitForFunction((k) => window.__vtShell.library.getRecord(k), key, { timeout: 60000 })
  .then(() => page.evaluate((k) => window.__vtShell.library.getRecord(k), key));

test('a record replay ends with done', { skip: existsSync(INSPECT) ? false : 'vt-inspect is not built' }, async () => {
  const page = await devPage({ inspect: INSPECT, query: '&record=replayed%20text' });
  await dropFiles(page, [pdfFile('any.pdf')]);
  const record = await storedRecord(page, 'any.pdf:9');
  assert.equal(record.title, 'Two columns of replayed text');
  assert.deepEqual(record.sections.map((s) => s.label), ['Introduction', 'Methods']);
  // Two pages: the highest the record mentions, rendered from the stored PDF.
  await page.waitForFunction(() => document.querySelectorAll('#pdfPages img[src^="/dev-pages/"]').length === 2, null, { timeout: 60000 });
  const loaded = await page.evaluate(() => [...document.querySelectorAll('#pdfPages img')].map((img) => img.complete && img.naturalWidth > 0));
  assert.deepEqual(loaded, [true, true]);
  // The reference reader answers from the record's stored outcomes.
  assert.deepEqual(await page.evaluate(() => window.__vtShell.core.readReferenceFields([[1, 'Ref one.'], [2, 'Ref two.']])), [
    { number: 1, fields: { number: 1, title: 'Ref one' } }, { number: 2, reason: 'not read' },
  ]);
  assert.deepEqual(page.problems, []);
});

test('a replay that matches nothing says so and plays the sample', async () => {
  const page = await devPage({ inspect: STANDIN, query: '&record=no%20such%20paper' });
  await dropFiles(page, [pdfFile('any.pdf')]);
  const record = await storedRecord(page, 'any.pdf:9');
  assert.match(record.title, /^Evening light exposure/);
  assert.ok(page.logged.includes('[record] no stored analysis matches “no such paper” — stored: article-2col.pdf'), page.logged.join('\n'));
});

test('with engine=1 a dropped file is read by the engines, and a failure falls back to stored data', async () => {
  const page = await devPage({ inspect: STANDIN, query: '&engine=1&record=' });
  await dropFiles(page, [{ name: 'fine.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 fine\n') }]);
  const read = await storedRecord(page, 'fine.pdf:14');
  assert.match(read.title, /^Evening light exposure/, 'the engines\' record (the stand-in prints the sample run)');
  assert.equal(read.run.steps[0].text, 'Analyzing fine.pdf on the local engines — this takes a minute or two…');

  await dropFiles(page, [{ name: 'bad.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4 broken\n') }]);
  const fallback = await storedRecord(page, 'bad.pdf:16');
  assert.deepEqual(fallback.run.steps.slice(0, 2).map((s) => s.text), [
    'Analyzing bad.pdf on the local engines — this takes a minute or two…',
    'The engines could not read that file — showing stored data instead.',
  ]);
  // record= with no words: the first stored analysis.
  assert.equal(fallback.title, 'Two columns of replayed text');
});

// A raw request, so the test sets Host and Origin itself as another page or a rebound name would.
function ask(origin, pathname, headers, method = 'GET') {
  const { port } = new URL(origin);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: pathname, method, headers }, (res) => {
      let body = '';
      res.on('data', (c) => { body += c; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    req.on('error', reject);
    req.end(method === 'POST' ? '%PDF-1.4 fine\n' : undefined);
  });
}

test('the development server answers only its own host, and a POST only from its own page', async () => {
  const server = await startDevServer({ library: LIBRARY, inspect: STANDIN });
  servers.push(server);
  const { port } = new URL(server.origin);
  const cases = [
    ['GET', { Host: `127.0.0.1:${port}` }, 200],
    ['GET', { Host: `localhost:${port}` }, 200],
    ['GET', { Host: `rebound.example:${port}` }, 403],
    ['GET', { Host: '127.0.0.1' }, 403],
    ['POST', { Host: `127.0.0.1:${port}`, Origin: 'http://elsewhere.example' }, 403],
    ['POST', { Host: `127.0.0.1:${port}`, Origin: 'null' }, 403],
    ['POST', { Host: `127.0.0.1:${port}`, Origin: server.origin }, 200],
    ['POST', { Host: `localhost:${port}` }, 200],
  ];
  for (const [method, headers, status] of cases) {
    const pathname = method === 'POST' ? '/dev-analyze?name=fine.pdf' : '/dev-record';
    const got = await ask(server.origin, pathname, headers, method);
    assert.equal(got.status, status, `${method} ${JSON.stringify(headers)}`);
    // The engines' answer names the record's key, so the page opens this analysis and no older one.
    if (method === 'POST' && status === 200) assert.deepEqual(JSON.parse(got.body), { name: 'fine.pdf', pdfKey: 'fine.pdf:0' });
  }
});
