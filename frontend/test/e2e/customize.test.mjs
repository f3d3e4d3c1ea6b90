// Customize on the built page over the mock core: the facets and their plugins, the switches and
// what they change, a plugin's page, and the keys that close them.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { shellPagesSuite, workspacePage as openWorkspace } from '../support/shell-page.mjs';

const suite = shellPagesSuite();

async function customizePage() {
  const page = await openWorkspace(suite.pages, { reducedMotion: 'reduce' });
  await page.click('#checksToolsBtn');
  return page;
}

const facets = (page) => page.evaluate(() => [...document.querySelectorAll('.checks-facet')].map((f) => [
  f.querySelector('.checks-facet-name').textContent,
  f.querySelector('svg').getAttribute('class').split(' ')[1],
  [...f.classList].find((c) => c.startsWith('tone-')) ?? '',
  f.querySelector('.checks-facet-count')?.textContent ?? null,
  f.getAttribute('aria-pressed'),
]));

// Rows of the facet on show: [name, tagline, switch, pressed, accessible name, tooltip, where, dimmed].
const rows = (page) => page.evaluate(() => [...document.querySelectorAll('.checks-row')].map((r) => {
  const s = r.querySelector('.checks-switch');
  return [
    r.querySelector('.checks-row-name').textContent, r.querySelector('.checks-row-tagline').textContent,
    s.textContent, s.getAttribute('aria-pressed'), s.getAttribute('aria-label'), s.dataset.tip,
    r.querySelector('.checks-where').textContent.trim(), r.classList.contains('is-off'),
  ];
}));

const chooseFacet = (page, name) => page.click(`.checks-facet[data-facet="${name}"]`);
const enabledMap = (page) => page.evaluate(() => JSON.parse(localStorage.getItem('vt_doriv_plugins_enabled_v1')));

test('Customize lists its facets with their counts, and the plugins with their switches', async () => {
  const page = await customizePage();
  assert.deepEqual(await page.evaluate(() => [document.getElementById('checksModal').hidden, document.getElementById('checksBackdrop').hidden]), [false, false]);
  assert.deepEqual(await facets(page), [
    ['Article counts', 'bi-grid-3x3-gap', '', '8', 'true'],
    ['Guidelines', 'bi-clipboard-check', 'tone-green', '3', 'false'],
    ['Reading', 'bi-journal-text', 'tone-teal', '1', 'false'],
    ['Research', 'bi-search', 'tone-gold', '2', 'false'],
    ['Your review', 'bi-pencil', 'tone-berry', '5', 'false'],
    ['Online services', 'bi-globe', '', null, 'false'],
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('.checks-facet-count').dataset.tip), 'included');
  const remove = (name) => ['Remove', 'true', `Remove ${name}`, 'Included — click to remove'];
  const add = (name) => ['Add', 'false', `Add ${name}`, 'Not included — click to add'];
  assert.deepEqual((await rows(page)).slice(0, 3), [
    ['Authors', 'Each author, looked up online', ...remove('Authors'), 'Online', false],
    ['Affiliations', 'Each institution, matched in ROR', ...remove('Affiliations'), 'Online', false],
    ['Abstract', 'Words against the usual limit', ...remove('Abstract'), 'On this computer', false],
  ]);
  await chooseFacet(page, 'Guidelines');
  assert.deepEqual((await rows(page)).map((r) => [r[0], r[6]]), [['Essential EASE', 'AI model'], ['Matched', 'AI model'], ['Statistics', 'AI model']]);
  await chooseFacet(page, 'Your review');
  assert.deepEqual((await rows(page)).map((r) => [r[0], r[6]]), [
    ['Chat', 'AI model'], ['Comment', 'On this computer'], ['Questions', 'On this computer'], ['AI review', 'AI model'], ['Reports', 'On this computer'],
  ]);
  await chooseFacet(page, 'Research');
  assert.deepEqual((await rows(page)).map((r) => [r[0], r[6]]), [['Number consistency', 'On this computer'], ['Similar publications', 'Online']]);

  // Journal styles start left out: adding it counts it, shows its place and keeps the focus.
  await chooseFacet(page, 'Reading');
  assert.deepEqual(await rows(page), [
    ['Journal styles', 'The manuscript in a journal’s style', ...add('Journal styles'), 'AI model', true],
    ['Table of contents', 'Sections, figures and tables, to jump to', ...remove('Table of contents'), 'On this computer', false],
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('.more-item[data-tab="styles"]').hidden), true);
  await page.focus('.checks-row[data-plugin="journal-styles"] .checks-switch');
  await page.keyboard.press('Enter');
  assert.deepEqual((await rows(page))[0], ['Journal styles', 'The manuscript in a journal’s style', ...remove('Journal styles'), 'AI model', false]);
  assert.equal((await facets(page))[2][3], '2');
  assert.deepEqual(await page.evaluate(() => [document.activeElement.closest('.checks-row')?.dataset.plugin, document.activeElement.dataset.cd]), ['journal-styles', 'switch']);
  assert.equal(await page.evaluate(() => document.querySelector('.more-item[data-tab="styles"]').hidden), false);
  assert.deepEqual(await enabledMap(page), { 'journal-styles': true });

  // The Guidelines count follows how many of the three containers are included.
  await chooseFacet(page, 'Guidelines');
  await page.click('.checks-row[data-plugin="essential-guidelines"] .checks-switch');
  assert.equal((await facets(page))[1][3], '2');

  // Online services has a pane of its own; Escape, the close button and the backdrop close.
  await chooseFacet(page, 'Online services');
  assert.equal(await page.evaluate(() => document.querySelector('#checksPluginList .checks-heading').textContent), 'Online services');
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('checksModal').hidden), true);
  await page.evaluate(() => window.__vtShell.views.host.openChecksModal('Research'));
  assert.equal((await facets(page)).find((f) => f[4] === 'true')[0], 'Research');
  await page.click('#checksModalClose');
  assert.equal(await page.evaluate(() => document.getElementById('checksModal').hidden), true);
  await page.click('#checksToolsBtn');
  assert.equal((await facets(page)).find((f) => f[4] === 'true')[0], 'Research', 'the facet stays chosen');
  await page.mouse.click(5, 5);
  assert.deepEqual(await page.evaluate(() => [document.getElementById('checksModal').hidden, document.activeElement.id]), [true, 'checksToolsBtn']);
  assert.deepEqual(page.problems, []);
  await page.close();
});

test('removing the Authors tile makes openalex-authors inactive', async () => {
  const page = await customizePage();
  const state = () => page.evaluate(() => {
    const host = window.__vtShell.views.host;
    return ['openalex-authors', 'counts'].map((id) => [host.isEnabled(id), host.isActive(id)]);
  });
  assert.deepEqual(await state(), [[true, true], [true, true]]);
  await page.click('.checks-row[data-plugin="tile-authors"] .checks-switch');
  assert.deepEqual(await state(), [[true, false], [true, true]], 'the look-up waits for its tile; the counts stay for the others');
  assert.deepEqual(await enabledMap(page), { 'tile-authors': false });
  for (const id of ['tile-affiliations', 'tile-abstract', 'tile-body', 'tile-references', 'tile-keywords', 'tile-tables', 'tile-figures']) {
    await page.click(`.checks-row[data-plugin="${id}"] .checks-switch`);
  }
  assert.deepEqual(await state(), [[true, false], [false, false]]);
  assert.equal((await facets(page))[0][3], '0');
  await page.close();
});

// A plugin's page: [heading, facts, what it does, what leaves, setting].
const detail = (page) => page.evaluate(() => {
  const sheet = document.querySelector('.cd-page');
  if (!sheet) return null;
  const pairs = (dl) => (dl ? [...dl.querySelectorAll('.cd-fact')].map((f) => [f.querySelector('dt').textContent, f.querySelector('dd').textContent.trim()]) : null);
  const setting = sheet.querySelector('[data-cd="autorun"]');
  return {
    back: [sheet.querySelector('.cd-back').dataset.tip, sheet.querySelector('.cd-back').getAttribute('aria-label')],
    name: sheet.querySelector('.cd-name').textContent,
    facts: pairs(sheet.querySelector('.cd-facts')),
    does: sheet.querySelector('.cd-text').textContent.split(' ').slice(0, 4).join(' '),
    shares: pairs(sheet.querySelector('.cd-shares'))?.map(([term]) => term) ?? null,
    setting: setting ? { checked: setting.checked, disabled: setting.disabled, label: setting.parentElement.textContent.trim() } : null,
    switch: sheet.querySelector('.checks-switch').textContent,
    listInert: document.querySelector('.checks-pane').inert,
  };
});

test('a plugin page tells where it runs, what it sends and when it starts; Escape closes it first', async () => {
  const page = await customizePage();
  await page.click('.checks-row[data-plugin="tile-authors"] .checks-row-tagline');
  assert.deepEqual(await detail(page), {
    back: ['Back to Article counts (Esc)', 'Back to Article counts'],
    name: 'Authors',
    facts: [['Runs', 'Online look-up'], ['Sends', 'Only what is listed below'], ['Starts', 'Automatically']],
    does: 'How many authors the',
    shares: ['Sent', 'To', 'Stays on this computer', 'When'],
    setting: null,
    switch: 'Remove',
    listInert: true,
  });
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.cd-page'), document.getElementById('checksModal').hidden,
    document.activeElement.closest('.checks-row')?.dataset.plugin]), [null, false, 'tile-authors']);

  await chooseFacet(page, 'Guidelines');
  await page.click('.checks-row[data-plugin="essential-guidelines"] .checks-row-icon');
  assert.deepEqual(await detail(page), {
    back: ['Back to Guidelines (Esc)', 'Back to Guidelines'],
    name: 'Essential EASE',
    facts: [['Runs', 'AI model on this computer'], ['Sends', 'Nothing'], ['Starts', 'When you click Run']],
    does: 'Evaluates the manuscript against',
    shares: null,
    setting: { checked: false, disabled: false, label: 'Run automatically on each new manuscript' },
    switch: 'Remove',
    listInert: true,
  });
  await page.click('[data-cd="autorun"]');
  let seen = await detail(page);
  assert.deepEqual([seen.facts[2], seen.setting.checked], [['Starts', 'Automatically'], true]);
  assert.deepEqual(await page.evaluate(() => [JSON.parse(localStorage.getItem('vt_doriv_plugins_autorun_v1')), document.activeElement.dataset.cd]),
    [{ 'essential-guidelines': true }, 'autorun'], 'the redrawn page keeps the focus');
  await page.click('.cd-page .checks-switch');
  seen = await detail(page);
  assert.deepEqual([seen.switch, seen.setting.disabled], ['Add', true]);
  assert.equal(await page.evaluate(() => document.activeElement.dataset.cd), 'switch');

  await chooseFacet(page, 'Reading');
  await page.click('.checks-row[data-plugin="toc"] .checks-row-name');
  seen = await detail(page);
  assert.deepEqual([seen.facts, seen.shares, seen.setting], [[['Runs', 'On this computer'], ['Sends', 'Nothing']], null, null]);
  await page.click('.cd-back');
  assert.equal(await detail(page), null);
  await page.click('.checks-row[data-plugin="toc"] .checks-row-name');
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('checksModal').hidden, document.activeElement.id]), [true, 'checksToolsBtn']);
  assert.deepEqual(page.problems, []);
  await page.close();
});
