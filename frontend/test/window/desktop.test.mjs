// The real window at home on a Linux desktop: its words and key labels, a right-click and a
// reload that keep the open page, and a library that keeps only what was analysed, across a
// restart of the application.
import assert from 'node:assert/strict';
import { randomBytes } from 'node:crypto';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { pageWords } from '../support/page-words.mjs';
import { frontendRoot } from '../support/static-server.mjs';
import { openRealWindow, realWindowSkipReason, until } from '../support/real-window.mjs';

const skip = realWindowSkipReason() ?? false;
const fixture = (name) => path.join(frontendRoot, '../tests/fixtures', name);
let win;
let scratch;

// The long manuscript's model call never answers while the test runs: its run is under way
// when the application quits.
const LONG_RUN_STALLS = [{ contains: 'seventy-five', reply: 'ok', delay_ms: 600_000 }];

before(async () => {
  if (skip) return;
  scratch = await mkdtemp(path.join(tmpdir(), 'vt-desktop-'));
  win = await openRealWindow({ chat: LONG_RUN_STALLS });
});

after(async () => {
  await win?.close();
  if (scratch) await rm(scratch, { recursive: true, force: true });
});

test('no text, tip, menu label or title names the Mac or its keys', { skip }, async () => {
  const lines = (await win.evaluate(pageWords)).split('\n');
  assert.deepEqual(lines.filter((line) => /\bMac\b|[⌘⌥]/.test(line)), []);
  assert.ok(lines.some((line) => line.includes('Everything happens on this computer')));
});

// The automation's right-click reaches the page but never opens the web view's own menu (its
// entries are tested on WebKit's menu objects): here the page must stay through it, and a
// reload, once the window has refused it, must not have happened.
test('a right-click or a reload keeps the page', { skip }, async () => {
  await win.evaluate(() => {
    window.__kept = 'still here';
    window.__menus = 0;
    addEventListener('contextmenu', () => { window.__menus += 1; });
    return true;
  });
  await win.rightClick('#dropzone');
  await win.waitFor(() => window.__menus === 1, { what: 'the right-click to reach the page' });
  await win.evaluate(() => { location.reload(); return true; });
  await until(() => win.log().includes('[shell] refused to reload the page'), 30_000, 'the reload to be refused');
  assert.equal(await win.evaluate(() => window.__kept), 'still here');
});

// Opens a file and waits until its run has ended, well or not.
async function openAndEnd(file) {
  const key = await win.openPdf(file);
  await win.waitFor(() => window.__vtShell.state.analysingKey === null, { what: `${file} to end`, timeout: 60_000 });
  return key;
}

test('failed opens and a run cut short leave nothing in the library', { skip }, async () => {
  const zero = path.join(scratch, 'zero-bytes.pdf');
  const random = path.join(scratch, 'random.pdf');
  await writeFile(zero, '');
  await writeFile(random, randomBytes(4096));
  for (const file of [zero, random, fixture('intake-truncated.pdf'), fixture('intake-encrypted.pdf')]) {
    const key = await openAndEnd(file);
    assert.equal(await win.evaluate((k) => window.__vtShell.library.getRecord(k), key), null, file);
    assert.deepEqual(await win.libraryEntries(), [], file);
  }
  const good = await openAndEnd(fixture('short-text.pdf'));
  await win.waitFor((k) => window.__vtShell.library.getRecord(k) !== null, { args: [good], what: 'the record' });
  await win.waitFor(async () => (await window.vtBridge.invoke('library_load_all')).length === 1, { what: 'the saved record' });

  // Quit in the middle of a long run: its PDF never reaches the library.
  // Quit as soon as it is open: waiting for its pages would let a fast machine finish it.
  const long = await win.openPdf(fixture('intake-75pages.pdf'));
  assert.equal(await win.evaluate(() => window.__vtShell.state.analysingKey), long);
  await win.restart();
  assert.deepEqual(await win.libraryEntries(), [['analysis.json', 'doc.pdf', 'doc.sha256']]);
  // The library is read from disk after the page boots.
  await win.waitFor(() => window.__vtShell.library.listRecords().length > 0, { what: 'the library read from disk' });
  assert.deepEqual(await win.evaluate(() => window.__vtShell.library.listRecords().map((r) => r.pdfKey)), [good]);
});
