// The real window opens a PDF once its engine set-up has found the model stand-in: the pages
// of the analysis reach the page, and the record lands in the library.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { openRealWindow, realWindowSkipReason } from '../support/real-window.mjs';

const skip = realWindowSkipReason() ?? false;
const PDF = path.join(frontendRoot, '../tests/fixtures/short-text.pdf');
let win;

before(async () => {
  if (!skip) win = await openRealWindow();
});

after(async () => {
  await win?.close();
});

test('a dropped PDF is analysed in the real window', { skip }, async () => {
  const key = await win.openPdf(PDF);
  assert.equal(key, 'short-text.pdf:28420');
  await win.waitFor((k) => window.__vtShell.library.getRecord(k) !== null && window.__vtShell.state.analysingKey === null,
    { args: [key], what: 'the analysis to end' });
  assert.deepEqual(await win.evaluate(() => ({
    workspace: !document.getElementById('workspace').hidden,
    engine: window.__vtShell.views.setup.isReady(),
  })), { workspace: true, engine: true });
});
