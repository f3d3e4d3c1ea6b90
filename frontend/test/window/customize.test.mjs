// Customize in the real window: it opens from the rail's foot with a PDF open, and a place
// switched off there stays off after the application starts again.
import assert from 'node:assert/strict';
import path from 'node:path';
import { test } from 'node:test';
import { frontendRoot } from '../support/static-server.mjs';
import { realWindowSuite } from '../support/real-window.mjs';

const PDF = path.join(frontendRoot, '../tests/fixtures/short-text.pdf');
const suite = realWindowSuite();

const chatPlace = () => suite.win.evaluate(() => ({
  included: window.__vtShell.views.host.isEnabled('chat'),
  entry: document.querySelector('.more-item[data-tab="chat"]').hidden,
  panel: document.querySelector('.tab-panel[data-panel="chat"]').hidden,
}));

test('Customize opens from the rail; removing Chat hides its place, also after a restart', { skip: suite.skip }, async () => {
  const { win } = suite;
  const key = await win.openPdf(PDF);
  await win.analysed(key);
  await win.click('#checksToolsBtn');
  assert.equal(await win.evaluate(() => document.getElementById('checksModal').hidden), false);
  assert.deepEqual(await chatPlace(), { included: true, entry: false, panel: false });
  await win.click('.checks-facet[data-facet="Your review"]');
  await win.click('.checks-row[data-plugin="chat"] .checks-switch');
  assert.deepEqual(await chatPlace(), { included: false, entry: true, panel: true });

  await win.restart();
  await win.click(`#libRows tr.lib-row[data-key="${key}"] td:nth-child(3)`);
  await win.waitFor((k) => window.__vtShell.state.openKey === k, { args: [key], what: 'the manuscript to open' });
  assert.deepEqual(await chatPlace(), { included: false, entry: true, panel: true });
});
