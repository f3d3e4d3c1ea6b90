// The Chat place on the mock core in headless Chromium: the roads a question takes, the pending
// states, copying and deleting, and the history across a reload. Every wait polls for a state.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dropFiles, pdfFile, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const KEY = 'paper.pdf:9';

async function sampleOpen(query = '') {
  const page = await suite.pages.open({ query });
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write']);
  await page.evaluate(() => {
    window.__located = [];
    window.__vtShell.views.locator.locateQuote = (text) => window.__located.push(text);
  });
  await dropFiles(page, [pdfFile('paper.pdf')]);
  await page.waitForFunction((key) => window.__vtShell.state.openKey === key, KEY, { timeout: 20000 });
  return page;
}

const settled = (page) => page.waitForFunction((key) => window.__vtShell.state.analysingKey === null
  && window.__vtShell.state.docText !== '' && window.__vtShell.library.getRecord(key), KEY, { timeout: 20000 });

async function ask(page, question) {
  await page.fill('#chatInput', question);
  await page.press('#chatInput', 'Enter');
}

const rows = (page) => page.evaluate(() => [...document.querySelectorAll('#chatMessages .chat-row')].map((r) => r.textContent.replace(/\s+/g, ' ').trim()));
const lastRow = async (page) => (await rows(page)).at(-1);
const waitRows = (page, n) => page.waitForFunction((count) => document.querySelectorAll('#chatMessages .chat-row:not(.chat-pending)').length === count
  && !document.querySelector('#chatMessages .chat-pending'), n, { timeout: 20000 });

test('the roads of a question, the verified answer, copy, delete and the history across a reload', async () => {
  const page = await sampleOpen();
  await settled(page);
  await page.keyboard.press('Control+7');
  await page.waitForFunction(() => document.querySelector('.tab-panel.active')?.dataset.panel === 'chat');
  const empty = await page.textContent('#chatMessages');
  assert.match(empty, /^Ask about the manuscript/);
  assert.match(empty, /Expect to wait for answers\./);
  assert.doesNotMatch(empty, /Mac/);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('chatCopy').hidden, document.getElementById('chatClear').hidden]), [true, true]);

  await ask(page, 'How many tables?');
  await waitRows(page, 2);
  assert.match(await lastRow(page), /^The manuscript has 1 table\.From the analysis of this manuscript/);

  await ask(page, 'Where else is "melatonin" discussed?');
  await waitRows(page, 4);
  assert.match(await lastRow(page), /^This comes up in \d+ places?, in reading order:.*Found by searching the manuscript/);
  assert.ok(await page.locator('.chat-hit').count() > 0);

  await ask(page, 'What did the pupils wear at night?');
  await page.waitForFunction(() => /Reading \d+ matching passages?…/.test(document.querySelector('.chat-pending')?.textContent ?? ''));
  await page.waitForFunction(() => /Writing, then checking the quotes…/.test(document.querySelector('.chat-pending')?.textContent ?? ''));
  await waitRows(page, 6);
  const answer = await lastRow(page);
  assert.match(answer, /Read \d+ of \d+ passages/);
  assert.match(answer, /Missing something\? The AI can read every page instead of these \d+\. It takes a few minutes\./);
  const cite = page.locator('.chat-cite').last();
  assert.match(await cite.getAttribute('title'), /^.+ — “.+”$/);
  await cite.click();
  assert.equal((await page.evaluate(() => window.__located)).length, 1);
  assert.equal(await page.locator('.chat-full').count(), 1);

  // Copy one exchange, then the clock-free check of its label.
  await page.locator('.chat-copy-one').last().click();
  await page.waitForFunction(() => document.querySelector('.chat-assistant:last-of-type .chat-copy-one')?.textContent === 'Copied');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.match(copied, /^Q: What did the pupils wear at night\?\n\nA: .+\[1\]\.\n {2}\[1\] “.+”$/);

  // The history survives a reload; deleting one exchange leaves the others.
  await page.reload();
  await page.waitForFunction(() => window.__vtShell !== undefined);
  await page.click(`#libRows tr.lib-row[data-key="${KEY}"]`);
  await page.waitForFunction((key) => window.__vtShell.state.openKey === key && window.__vtShell.state.docText !== '', KEY, { timeout: 20000 });
  await page.click('.tab[data-tab="chat"]').catch(() => page.keyboard.press('Control+7'));
  await waitRows(page, 6);
  await page.locator('.chat-delete-one').first().click();
  await waitRows(page, 4);
  const stored = await page.evaluate((key) => JSON.parse(localStorage.getItem('vt_doriv_chat_history_v1'))[key].length, KEY);
  assert.equal(stored, 4);

  // Deleting the whole chat asks first; then Copy and Delete hide.
  await page.click('#chatClear');
  await page.waitForSelector('.confirm-modal');
  assert.equal(await page.textContent('.confirm-title'), 'Delete this chat?');
  await page.click('.confirm-go');
  await page.waitForFunction(() => document.getElementById('chatCopy').hidden && document.getElementById('chatClear').hidden);
  assert.match(await page.textContent('#chatMessages'), /^Ask about the manuscript/);
  await page.close();
});

test('a question sent before the text arrives goes out afterwards', async () => {
  const page = await sampleOpen('&holdText=1');
  await page.keyboard.press('Control+7');
  await ask(page, 'How many tables?');
  await page.waitForFunction(() => document.querySelector('.chat-pending')?.textContent.includes('Preparing the manuscript text — your question will be sent in a moment…'));
  await page.waitForFunction(() => typeof window.__vtReleaseText === 'function');
  await page.evaluate(() => window.__vtReleaseText());
  await settled(page);
  await waitRows(page, 2);
  assert.deepEqual((await rows(page))[0], 'How many tables?');
  await page.close();
});

test('an answer the storage refuses stays on screen with a notice', async () => {
  const page = await sampleOpen();
  await settled(page);
  await page.evaluate(() => {
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = function refusing(key, value) {
      if (key === 'vt_doriv_chat_history_v1') throw new DOMException('full', 'QuotaExceededError');
      return setItem.call(this, key, value);
    };
  });
  await page.keyboard.press('Control+7');
  await ask(page, 'How many tables?');
  await page.waitForFunction(() => document.querySelector('#chatMessages .chat-alert')?.textContent === 'Not saved: the app\'s storage is full');
  assert.match((await rows(page)).join('|'), /How many tables\?\|The manuscript has 1 table\./);
  await page.close();
});
