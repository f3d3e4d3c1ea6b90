// About & legal in the real window: opened from the library, it names this version and the
// components the application carries.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { realWindowSuite } from '../support/real-window.mjs';

const suite = realWindowSuite();

test('About shows the version, and its notices name PDFium and WebKitGTK', { skip: suite.skip }, async () => {
  const { win } = suite;
  await win.click('#aboutBtn');
  await win.waitFor(() => !document.getElementById('runModal').hidden, { what: 'the About window' });
  const about = await win.evaluate(() => ({
    title: document.querySelector('#runModal .run-title').textContent,
    head: document.querySelector('.about-name').textContent,
    notices: document.querySelector('.about-notice-text').textContent,
  }));
  assert.equal(about.title, 'About & legal');
  assert.equal(about.head, 'Vantorel Doriv version 0.6.0');
  assert.match(about.notices, /^PDFium \S+ — BSD-3-Clause/m);
  assert.match(about.notices, /^WebKitGTK \S+ — /m);
});
