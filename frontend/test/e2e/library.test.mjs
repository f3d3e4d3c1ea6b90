// The library screen on the mock core: its rows, folders, selection, removal and the job rows of
// a multi-file drop.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { dropFiles, libraryRecord, libraryStorage, pdfFile, shellPagesSuite } from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const NOW = Date.UTC(2026, 2, 10, 12, 0, 0);
const HOUR = 3600 * 1000;

function record(pdfKey, { title, ago, parser = 148 }) {
  return { ...libraryRecord(pdfKey, { title }), analyzedAt: NOW - ago, engine: { parser } };
}

const RECORDS = [
  record('recent.pdf:11', { title: 'A recent trial', ago: 2 * HOUR, parser: 147 }),
  record('older.pdf:22', { title: 'An older cohort', ago: 30 * 24 * HOUR }),
  record('third.pdf:33', { title: '', ago: 3 * 24 * HOUR }),
];

function openLibrary(storage = {}) {
  return suite.pages.open({
    storage: { ...libraryStorage(...RECORDS), ...storage },
    prepare: (page) => page.clock.setFixedTime(NOW),
  });
}

const rows = (page) => page.evaluate(() => [...document.querySelectorAll('#libRows tr')].map((tr) => (tr.classList.contains('lib-job')
  ? `job ${tr.querySelector('.lib-name').textContent}`
  : tr.querySelector('.lib-name').textContent)));

const folderList = (page) => page.evaluate(() => [...document.querySelectorAll('#folderNav .folder-item')].map((item) => {
  const name = item.querySelector('.folder-name')?.textContent ?? `[${item.querySelector('input').value}]`;
  const count = item.querySelector('.folder-count')?.textContent ?? '';
  return `${item.classList.contains('active') ? '*' : ''}${name} ${count}`.trim();
}));

const menuItems = (page) => page.evaluate(() => [...document.querySelectorAll('.lib-menu .menu-item, .lib-menu .menu-sep')]
  .map((el) => (el.classList.contains('menu-sep') ? '—' : `${el.textContent.trim()}${el.classList.contains('is-danger') ? ' (danger)' : ''}${el.classList.contains('active') ? ' ✓' : ''}`)));

const rowMenu = async (page, key) => {
  await page.click(`tr.lib-row[data-key="${key}"] .lib-more`);
  await page.waitForSelector('.lib-menu');
};

const confirmation = (page) => page.evaluate(() => [...document.querySelectorAll('.confirm-title, .confirm-text, .confirm-go')]
  .map((el) => el.textContent));

async function chooseMenuItem(page, label) {
  await page.locator('.lib-menu .menu-item', { hasText: label }).click();
}

test('rows: newest first, relative dates under 7 days, the earlier reader flagged, the row menu', async () => {
  const page = await openLibrary();
  await page.waitForFunction(() => document.querySelector('.lib-flag'));
  const seen = await page.evaluate(() => [...document.querySelectorAll('#libRows tr.lib-row')].map((tr) => ({
    date: tr.querySelector('.lib-date').textContent,
    tip: tr.querySelector('.lib-date').title !== '',
    title: tr.querySelector('.lib-name').textContent,
    flag: tr.querySelector('.lib-flag')?.title ?? null,
    review: tr.querySelector('.lib-count').textContent,
  })));
  assert.deepEqual(seen, [
    { date: '2 hours ago', tip: true, title: 'A recent trial', review: '0',
      flag: 'This analysis was made by an earlier version of the reader. Re-analyze to refresh it.' },
    { date: '3 days ago', tip: true, title: 'third.pdf', review: '0', flag: null },
    { date: 'Feb 8, 2026', tip: true, title: 'An older cohort', review: '0', flag: null },
  ]);
  assert.deepEqual(await folderList(page), ['*All manuscripts 3']);
  await rowMenu(page, 'older.pdf:22');
  assert.deepEqual(await menuItems(page), ['Re-analyze', 'Move to folder…', '—', 'Remove from library… (danger)']);
  const placed = await page.evaluate(async () => {
    await Promise.all(document.getAnimations().map((a) => a.finished));
    const menu = document.querySelector('.lib-menu').getBoundingClientRect();
    const button = document.querySelector('tr.lib-row[data-key="older.pdf:22"] .lib-more').getBoundingClientRect();
    return { gap: Math.round(menu.top - button.bottom), rightAligned: Math.abs(menu.right - button.right) < 1 };
  });
  assert.deepEqual(placed, { gap: 4, rightAligned: true });
  await page.click('#libViewTitle');
  assert.equal(await page.locator('.lib-menu').count(), 0, 'a click elsewhere closes the menu');
  await page.close();
});

test('deleting the folder on show returns to All manuscripts', async () => {
  const page = await openLibrary();
  await page.click('#newFolderBtn');
  assert.deepEqual(await page.evaluate(() => {
    const field = document.querySelector('.folder-rename');
    return [document.activeElement === field, field.selectionEnd - field.selectionStart];
  }), [true, 'New folder'.length]);
  await page.fill('.folder-rename', 'Trials');
  await page.press('.folder-rename', 'Enter');
  assert.deepEqual(await folderList(page), ['All manuscripts 3', '*Trials 0', 'Unfiled 3']);
  assert.equal(await page.textContent('#libViewTitle'), 'Trials');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('libTable').hidden, document.getElementById('libEmpty').hidden]), [true, false]);

  // a new folder left blank goes, whether committed or cancelled; an old one keeps its name
  await page.click('#newFolderBtn');
  await page.press('.folder-rename', 'Escape');
  await page.click('#newFolderBtn');
  await page.fill('.folder-rename', '   ');
  await page.press('.folder-rename', 'Enter');
  assert.deepEqual(await folderList(page), ['*All manuscripts 3', 'Trials 0', 'Unfiled 3']);

  await page.click('#folderNav .folder-item:nth-child(1)');
  await rowMenu(page, 'recent.pdf:11');
  await chooseMenuItem(page, 'Move to folder…');
  assert.deepEqual(await menuItems(page), ['Trials', '—', '+ New folder…']);
  await chooseMenuItem(page, 'Trials');
  assert.deepEqual(await folderList(page), ['*All manuscripts 3', 'Trials 1', 'Unfiled 2']);
  await rowMenu(page, 'recent.pdf:11');
  await chooseMenuItem(page, 'Move to folder…');
  assert.deepEqual(await menuItems(page), ['Trials ✓', '—', 'Remove from folder', '+ New folder…']);
  await page.keyboard.press('Escape');
  await page.click('#libViewTitle');

  // renaming an old folder to blank keeps its name; blur commits
  await page.click('#folderNav .folder-item:nth-child(2)');
  await page.hover('#folderNav .folder-item:nth-child(2)');
  await page.click('#folderNav .folder-item:nth-child(2) .folder-options');
  await chooseMenuItem(page, 'Rename…');
  await page.fill('.folder-rename', ' ');
  await page.click('#libViewTitle');
  assert.deepEqual(await folderList(page), ['All manuscripts 3', '*Trials 1', 'Unfiled 2']);
  assert.deepEqual(await rows(page), ['A recent trial']);

  await page.hover('#folderNav .folder-item:nth-child(2)');
  await page.click('#folderNav .folder-item:nth-child(2) .folder-options');
  await chooseMenuItem(page, 'Delete folder');
  assert.deepEqual(await folderList(page), ['*All manuscripts 3']);
  assert.equal(await page.textContent('#libViewTitle'), 'All manuscripts');
  assert.deepEqual(JSON.parse(await page.evaluate(() => localStorage.getItem('vt_doriv_folders_v1'))), { folders: [], assign: {} });
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('selection follows the rows shown, and removal clears every store of the manuscript', async () => {
  const stored = (keys) => JSON.stringify(Object.fromEntries(keys.map((k) => [k, { kept: k }])));
  const page = await openLibrary({
    vt_doriv_comments_v1: stored(['recent.pdf:11', 'older.pdf:22']),
    vt_doriv_chat_history_v1: stored(['recent.pdf:11']),
    vt_doriv_plugin_results_v1: stored(['recent.pdf:11', 'third.pdf:33']),
    'vt.observations.v1': JSON.stringify([{ pdfKey: 'recent.pdf:11', subject: 'jump:x', verdict: 'incorrect' }]),
    vt_doriv_tile_jobs_v1: JSON.stringify({ keywords: JSON.parse(stored(['recent.pdf:11', 'older.pdf:22'])) }),
  });
  await page.click('#libSelect');
  assert.equal(await page.isHidden('#libSelect'), true);
  await page.click('tr.lib-row[data-key="recent.pdf:11"]');
  await page.click('tr.lib-row[data-key="third.pdf:33"]');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('libSelectCount').textContent,
    document.getElementById('libSelectAll').textContent, window.__vtShell.state.openKey]), ['2 selected', 'Select all', '']);
  await page.click('#libSelectAll');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('libSelectCount').textContent,
    document.getElementById('libSelectAll').textContent]), ['3 selected', 'Select none']);

  // into a folder with one of them: the others leave the selection
  await page.click('#libSelectDone');
  await rowMenu(page, 'third.pdf:33');
  await chooseMenuItem(page, 'Move to folder…');
  await chooseMenuItem(page, '+ New folder…');
  await page.press('.folder-rename', 'Enter');
  await page.click('#folderNav .folder-item:nth-child(1)');
  await page.click('#libSelect');
  await page.click('#libSelectAll');
  await page.click('#folderNav .folder-item:nth-child(2)');
  assert.equal(await page.textContent('#libSelectCount'), '1 selected');
  await page.click('#folderNav .folder-item:nth-child(1)');

  await page.click('#libSelectAll');
  assert.equal(await page.textContent('#libSelectCount'), '3 selected');
  await page.click('#libSelectRemove');
  await page.waitForSelector('.confirm-modal');
  assert.deepEqual(await confirmation(page), [
    'Remove 3 manuscripts?',
    'Their analyses, notes and chat will be removed from the library. The PDFs on your disk are not touched.',
    'Remove 3',
  ]);
  await page.click('.confirm-cancel');
  await page.click('#libSelectDone');

  await rowMenu(page, 'recent.pdf:11');
  await chooseMenuItem(page, 'Remove from library…');
  await page.waitForSelector('.confirm-modal');
  assert.deepEqual(await confirmation(page), [
    'Remove this manuscript?',
    '“A recent trial” and its analysis, notes and chat will be removed from the library. The PDF on your disk is not touched.',
    'Remove',
  ]);
  await page.click('.confirm-go');
  await page.waitForFunction(() => !document.querySelector('tr.lib-row[data-key="recent.pdf:11"]'));
  const left = await page.evaluate(() => Object.fromEntries(['vt_doriv_analysis_v1', 'vt_doriv_comments_v1', 'vt_doriv_chat_history_v1',
    'vt_doriv_plugin_results_v1'].map((key) => [key, Object.keys(JSON.parse(localStorage.getItem(key)))])));
  assert.deepEqual(left, {
    vt_doriv_analysis_v1: ['older.pdf:22', 'third.pdf:33'],
    vt_doriv_comments_v1: ['older.pdf:22'],
    vt_doriv_chat_history_v1: [],
    vt_doriv_plugin_results_v1: ['third.pdf:33'],
  });
  assert.deepEqual(Object.keys(JSON.parse(await page.evaluate(() => localStorage.getItem('vt_doriv_tile_jobs_v1'))).keywords), ['older.pdf:22']);
  assert.equal(JSON.parse(await page.evaluate(() => localStorage.getItem('vt.observations.v1'))).length, 1, 'the observation log stays');
  await page.close();
});

test('three PDFs dropped, one already stored: two job rows', async () => {
  const page = await openLibrary();
  await dropFiles(page, [pdfFile('recent.pdf'), pdfFile('new-a.pdf'), pdfFile('new-b.pdf')].map((f) => (f.name === 'recent.pdf'
    ? { ...f, buffer: Buffer.alloc(11, 'x') } : f)));
  await page.waitForFunction(() => document.querySelectorAll('#libRows tr.lib-job').length === 2);
  assert.deepEqual((await rows(page)).slice(0, 2), ['job new-a.pdf', 'job new-b.pdf']);
  assert.deepEqual(await folderList(page), ['*All manuscripts 5']);
  await page.waitForFunction(() => document.querySelectorAll('#libRows tr.lib-job').length === 0, null, { timeout: 30000 });
  assert.equal((await rows(page)).length, 5);
  await page.close();
});

test('an empty library shows its drop zone, whose own button opens the file picker', async () => {
  const page = await suite.pages.open({});
  await page.waitForSelector('#dropzone:not([hidden])');
  const [chooser] = await Promise.all([page.waitForEvent('filechooser'), page.click('#dzPick')]);
  assert.equal(chooser.isMultiple(), true);
  await page.close();
});
