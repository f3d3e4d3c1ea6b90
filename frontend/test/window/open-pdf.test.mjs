// The real window opens a PDF once its engine set-up has found the model stand-in: the pages
// of the analysis reach the page, and the record lands in the library.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/short-text.pdf');
const suite = realWindowSuite();

test('a dropped PDF is analysed in the real window', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  assert.equal(key, 'short-text.pdf:28420');
  await win.analysed(key);
  assert.deepEqual(await win.evaluate(() => ({
    workspace: !document.getElementById('workspace').hidden,
    engine: window.__vtShell.views.setup.isReady(),
  })), { workspace: true, engine: true });
});
