// The platform words: on Linux every text, tip, menu label and title of the page names "this
// computer" and Ctrl; on a Mac the same page shows "this Mac" and ⌘. Headless Chromium here is a
// Linux browser; the Mac is its navigator made to say so before the page's scripts run.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { libraryRecord, libraryStorage, openFromLibrary, startShellPages } from '../support/shell-page.mjs';
import { pageWords } from '../support/page-words.mjs';

let pages;

before(async () => {
  pages = await startShellPages();
});

after(async () => {
  await pages?.close();
});

const KEY = 'paper.pdf:7';

function asMac() {
  Object.defineProperty(navigator, 'platform', { value: 'MacIntel' });
  Object.defineProperty(navigator, 'userAgentData', { value: { platform: 'macOS' } });
}

// Every word of the page on the library screen and in the workspace with the More menu open.
async function wordsOf({ init = null } = {}) {
  const page = await pages.open({ init });
  const landing = await page.evaluate(pageWords);
  await page.close();
  const workspace = await pages.open({ init, storage: libraryStorage(libraryRecord(KEY)) });
  await openFromLibrary(workspace, KEY);
  await workspace.click('#moreBtn');
  await workspace.waitForFunction(() => !document.getElementById('moreMenu').hidden);
  const words = await workspace.evaluate(pageWords);
  const keys = await workspace.evaluate(() => [...document.querySelectorAll('#moreMenu kbd')].map((k) => k.textContent));
  const tip = await workspace.evaluate(() => document.querySelector('.rail-item[data-tab="counts"]').dataset.tip);
  await workspace.close();
  return { all: `${landing}\n${words}`, keys, tip };
}

test('under Linux no text of the page names the Mac or its keys', async () => {
  const { all, keys, tip } = await wordsOf();
  const wrong = all.split('\n').filter((line) => /\bMac\b|[⌘⌥]/.test(line));
  assert.deepEqual(wrong, []);
  assert.match(all, /Everything happens on this computer; nothing is uploaded\./);
  assert.match(all, /Find in document \(Ctrl\+F\)/);
  assert.deepEqual(keys, ['Ctrl+5', 'Ctrl+6', 'Ctrl+7', 'Ctrl+8']);
  assert.match(tip, /^Counts \(Ctrl\+1\): /);
});

test('on a Mac the same texts name the Mac and its command key', async () => {
  const { all, keys, tip } = await wordsOf({ init: asMac });
  assert.match(all, /Everything happens on this Mac; nothing is uploaded\./);
  assert.match(all, /Find in document \(⌘F\)/);
  assert.doesNotMatch(all, /this computer|Ctrl\+/);
  assert.deepEqual(keys, ['⌘5', '⌘6', '⌘7', '⌘8']);
  assert.match(tip, /^Counts \(⌘1\): /);
});
