// The guideline views in headless Chromium: Essential's card in every state, the checklist page
// and the guideline sheets on a page of their own; then the Guidelines place, the dashboard,
// Essential's guideline list and Formatting applied on the built page over the mock core.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import EASE from '../../src/ease-data.js';
import { launchChromium } from '../support/chromium.mjs';
import { harnessRoutes } from '../support/harness.mjs';
import { WORKSPACE_KEY, libraryRecord, libraryStorage, openFromLibrary, startShellPages } from '../support/shell-page.mjs';
import { startServer } from '../support/static-server.mjs';

let server;
let browser;
let shell;

before(async () => {
  const body = '<div id="summary" hidden></div><button type="button" id="card"></button><div id="panel" class="results-body"></div><div class="report-modal"><div class="guides-stage"><div id="list"></div></div></div>';
  server = await startServer(await harnessRoutes(body, 'test/e2e/guidelines-harness.js'));
  browser = await launchChromium();
  shell = await startShellPages();
});

after(async () => {
  await browser?.close();
  await server?.close();
  await shell?.close();
});

async function harnessPage({ reducedMotion = 'no-preference' } = {}) {
  const page = await browser.newPage();
  await page.emulateMedia({ reducedMotion });
  await page.goto(`${server.origin}/harness.html`);
  await page.waitForFunction(() => window.card !== undefined);
  return page;
}

const items = (...statuses) => statuses.map((status, i) => ({ item_id: `I${i}`, name: `Item ${i}`, question: `Is item ${i} there?`, status }));
const guide = (...sections) => ({ id: 'g', name: 'Abstract page', url: '', sections });
const checked = (name, list) => ({ section: name, total: list.length, items: list });
const unchecked = (name, total) => ({ section: name, total, items: null });
const NOTE = 'What every manuscript needs: its abstract page, structure and declarations';

test('a check card in every state', async () => {
  const page = await harnessPage();
  const now = await page.evaluate(() => Date.now());
  const cases = [
    [null, {}, { state: 'idle', figure: 'Not checked yet', note: NOTE, ring: [false, true], bar: null }],
    [null, { failed: true }, { state: 'idle', figure: 'Did not finish', note: 'Open to run it again' }],
    [null, { paused: true }, { state: 'idle', figure: 'Paused', note: 'Open to run it again' }],
    [null, { analysing: true }, { state: 'idle', figure: 'Pending…', note: 'Waits for the manuscript to be read' }],
    [{ guides: [], progress: { matching: true, started: now, done: 0, total: 0 } }, {},
      { state: 'matching', figure: 'Finding…', note: 'The guidelines this study fits', ring: [true, false], bar: { indeterminate: true, now: null, width: '100%' } }],
    [null, { running: true }, { state: 'running', figure: 'Checking…', note: 'Starting…', centre: '', ring: [true, false], bar: { indeterminate: true, now: null, width: '100%' } }],
    [{ guides: [guide(checked('Title', items('yes', 'no')), unchecked('Authors', 2))], progress: { started: now, done: 1, total: 2 } }, { running: true }, {
      state: 'running', figure: 'Checking…', note: '2 of 4 items · less than a minute left', centre: '50%', ring: [false, false],
      bar: { indeterminate: false, now: '50', width: '50%' },
      segments: [['yes', '25.00 75.00', '0.00'], ['unclear', '0.00 100.00', '-25.00'], ['no', '25.00 75.00', '-25.00'], ['na', '0.00 100.00', '-50.00']],
    }],
    [{ guides: [guide(unchecked('Title', 3))], progress: { started: now, done: 0, total: 1 } }, { running: true },
      { centre: '0%', bar: { indeterminate: false, now: '0', width: '3%' } }],
    [{ guides: [] }, {}, { state: 'none', figure: 'None', note: 'No guideline fits this study', ring: [false, true], bar: null }],
    [{ guides: [guide(checked('Title', items('no', 'unclear')), unchecked('Authors', 2))] }, {},
      { state: 'partial', figure: '1 not met', note: 'Paused before it finished', centre: '2 items' }],
    // An unknown status is drawn as unclear.
    [{ guides: [guide(checked('Title', items('yes', 'yes', 'no', 'unclear', 'na', 'bogus')))] }, {}, {
      state: 'done', figure: '1 not met', note: '2 unclear · 2 met · 1 not applicable', centre: '6 items', ring: [false, false], bar: null,
      tip: 'Essential · EASE · 1 not met · 2 unclear · 2 met · 1 not applicable', label: 'Essential: 1 not met. Show the details',
    }],
    [{ guides: [guide(checked('Title', items('unclear', 'yes')))] }, {}, { figure: '1 unclear', note: '1 met' }],
    [{ guides: [guide(checked('Title', items('yes', 'yes', 'yes')))] }, {}, { figure: 'All met', note: '3 met', centre: '3 items' }],
  ];
  for (const [result, flags, expected] of cases) {
    const drawn = await page.evaluate(([r, f]) => window.card(r, f), [result, flags]);
    const picked = Object.fromEntries(Object.keys(expected).map((k) => [k, drawn[k]]));
    assert.deepEqual(picked, expected, JSON.stringify([result, flags]));
  }
  await page.close();
});

test('the summary counts what is left to review over the finished checks; a check that found no guideline adds nothing', async () => {
  const page = await harnessPage();
  const now = await page.evaluate(() => Date.now());
  const done = { guides: [guide(checked('Title', items('no', 'unclear', 'unclear', 'yes')))] };
  const running = { guides: [guide(unchecked('Title', 3))], progress: { started: now, done: 0, total: 1 } };
  const cases = [
    [[], {}, { hidden: true }],
    [[{ result: { guides: [] } }], {}, { clear: true, title: 'Nothing to review', meta: ['1 of 1 check run'], body: 'Every item the checks judged is met or not applicable.' }],
    [[{ result: { guides: [] } }, { result: running, running: true }], {},
      { clear: false, title: 'Nothing to review', meta: ['1 of 2 checks run', 'Essential: checking · less than a minute left'] }],
    [[{ result: null, running: true }], {}, { title: 'Checking the guidelines…', meta: ['0 of 1 check run', 'Essential: starting…'] }],
    [[{ result: null }], { analysing: true }, {
      title: 'Waiting for the reading…', meta: ['0 of 1 check run', 'Reading the manuscript…'],
      body: 'The checks can run once the manuscript is read; each takes a few minutes.',
    }],
    [[{ result: done }, { result: { guides: [] } }], {}, { clear: false, title: '3 items to review', meta: ['2 of 2 checks run'], body: null }],
  ];
  for (const [checks, options, expected] of cases) {
    const drawn = await page.evaluate(([c, o]) => window.summary(c, o), [checks, options]);
    assert.deepEqual(Object.fromEntries(Object.keys(expected).map((k) => [k, drawn[k]])), expected, JSON.stringify(checks));
  }
  await page.close();
});

test("a paused check's card shows Paused", async () => {
  const page = await harnessPage();
  // Paused before its first section was done, the host keeps no result: the card is idle.
  assert.deepEqual(await page.evaluate(() => {
    const { state, figure, note, label } = window.card(null, { paused: true });
    return { state, figure, note, label };
  }), { state: 'idle', figure: 'Paused', note: 'Open to run it again', label: 'Essential: Paused. Show the details' });
  const [state, text] = await page.evaluate(() => window.dashboard(null, false, true));
  assert.equal(state, 'idle');
  assert.match(text, /^Paused before it finished\. What every research manuscript needs, whatever its field or design: .* Run it again$/);
  await page.close();
});

test('the dashboard of a check that found no guideline, and of one starting', async () => {
  const page = await harnessPage();
  assert.deepEqual(await page.evaluate(() => window.dashboard({ guides: [] })), ['none', 'Checklist Checked against EASE: the essentials']);
  assert.deepEqual(await page.evaluate(() => window.dashboard(null, true)), ['running', 'Checklist Starting…']);
  assert.equal(await page.evaluate(() => document.querySelector('.au-sec.ref-area').classList.contains('is-running')), true);
  await page.close();
});

test('the checklist page: overview, filter, sections and item details', async () => {
  const page = await harnessPage();
  const evidence = { item_id: 'E1', name: 'Methods named', question: 'Are the methods named?', background: 'So others can repeat it.', status: 'no', evidence: 'forty-two students wore light sensors', where: 'Methods', comment: 'The sensors are not named.' };
  const same = { item_id: 'E2', name: 'Same words', question: 'Same words', status: 'yes', comment: '' };
  const groups = [
    { title: 'Abstract page · Title', section: checked('Title', [evidence, same, ...items('unclear', 'na')]) },
    { title: 'IMRaD structure · Methods', section: unchecked('Methods', 5) },
  ];
  await page.evaluate((g) => window.checklist(g, { note: 'It reports a trial.', url: 'https://example.org/list' }), groups);
  const state = () => page.evaluate(() => {
    const text = (el) => el.textContent.replace(/\s+/g, ' ').trim();
    return {
      total: text(document.querySelector('.gl-total')),
      bar: document.querySelector('.gl-bar').getAttribute('aria-label'),
      stats: [...document.querySelectorAll('.gl-stat')].map((b) => [text(b), b.dataset.tip, b.classList.contains('is-on')]),
      filter: text(document.querySelector('.of-toggle-label')),
      rows: [...document.querySelectorAll('.gl-item')].filter((r) => !r.hidden).map((r) => r.dataset.outcome),
      sections: [...document.querySelectorAll('.gl-sec')].map((s) => [text(s.querySelector('summary')), s.hidden, s.querySelector('.gl-tally')?.dataset.tip]),
    };
  });
  assert.deepEqual(await state(), {
    total: '4 checklist items',
    bar: '1 not met · 1 unclear · 1 met · 1 not applicable',
    stats: [['1 not met', 'not met: show only these', false], ['1 unclear', 'unclear: show only these', false],
      ['1 met', 'met: show only these', false], ['1 n/a', 'not applicable: show only these', false]],
    filter: 'All items (4)',
    rows: ['no', 'yes', 'unclear', 'na'],
    sections: [['Abstract page · Title 4 items', false, '1 met · 1 unclear · 1 not met · 1 N/A'], ['IMRaD structure · Methods 5 items', false, 'Evaluating…']],
  });
  assert.equal(await page.textContent('.gl-about'), 'It reports a trial. Each item is judged by the local model from the manuscript’s text. Open a section to read its items, and an item for the passage it rests on. The published checklist');
  assert.equal(await page.textContent('.gl-sec.is-running .gl-evaluating'), 'evaluating…');

  // A stat button shows only its outcome; a second press shows all.
  await page.click('.gl-stat[data-pick="no"]');
  assert.deepEqual([(await state()).rows, (await state()).stats.map((s) => s[2]), (await state()).filter], [['no'], [true, false, false, false], 'Not met (1)']);
  await page.click('.gl-stat[data-pick="no"]');
  assert.deepEqual((await state()).rows, ['no', 'yes', 'unclear', 'na']);

  // An item opens its details; its evidence locates the passage without closing it.
  await page.click('.gl-sec:first-child summary');
  await page.click('.gl-item[data-outcome="no"] .gl-item-head');
  const details = () => page.evaluate(() => [...document.querySelectorAll('.gl-item')].slice(0, 2).map((r) => [
    r.querySelector('.gl-item-head').getAttribute('aria-expanded'), [...r.querySelectorAll('.gl-detail-head')].map((h) => h.textContent)]));
  assert.deepEqual(await details(), [['true', ['In the manuscript', 'What was checked', 'Why it matters']], ['false', []]]);
  await page.click('.gl-evidence');
  assert.deepEqual(await page.evaluate(() => [window.located, document.querySelector('.gl-item-head').getAttribute('aria-expanded')]),
    [['forty-two students wore light sensors'], 'true']);
  // What is open is remembered for the page: a rebuilt page opens the same section and item.
  await page.evaluate((g) => window.checklist(g), groups);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.gl-sec').open, document.querySelector('.gl-item-head').getAttribute('aria-expanded')]), [true, 'true']);
  await page.close();
});

test('guideline sheets slide over the list; a second replaces the first at once; reduced motion closes at once', async () => {
  const page = await harnessPage();
  await page.evaluate(() => window.sheets.open(0));
  await page.waitForSelector('.gv-slider.is-open');
  const state = () => page.evaluate(() => ({
    sliders: [...document.querySelectorAll('.gv-slider')].map((s) => [s.className, s.querySelector('.gv-name').textContent]),
    inert: document.getElementById('list').inert,
    detail: document.querySelector('.report-modal').classList.contains('has-detail'),
    focus: document.activeElement?.className ?? '',
  }));
  assert.deepEqual(await state(), { sliders: [['gv-slider is-open', 'Abstract page']], inert: true, detail: true, focus: 'gv-back btn--quiet btn-sm' });
  assert.deepEqual(await page.evaluate(() => {
    const sheet = document.querySelector('.gv-sheet');
    return {
      back: [sheet.querySelector('.gv-back').dataset.tip, sheet.querySelector('.gv-back').getAttribute('aria-label')],
      tabs: [...sheet.querySelectorAll('.gv-tab')].map((t) => [t.textContent, t.getAttribute('aria-selected')]),
      sections: [...sheet.querySelectorAll('.gv-section-head')].map((h) => h.textContent.replace(/\s+/g, ' ').trim()),
      quoteHeads: sheet.querySelectorAll('.gv-quote').length,
    };
  }), {
    back: ['Back to Essential guidelines (Esc)', 'Back to Essential guidelines'],
    tabs: [['Items 14', 'true'], ['Background', 'false'], ['References', 'false']],
    sections: ['Title 3', 'Authors 1', 'Abstract 6', 'Keywords 4'],
    quoteHeads: 0,
  });
  // An item opens its fold; the tabs switch panels.
  await page.click('.gv-item-head');
  assert.deepEqual(await page.evaluate(() => {
    const fold = document.querySelector('.gv-fold');
    return [document.querySelector('.gv-item-head').getAttribute('aria-expanded'), fold.hidden, [...fold.querySelectorAll('.gv-fold-head')].map((h) => h.textContent)];
  }), ['true', false, ['How it is checked', 'Why it matters']]);
  await page.click('.gv-tab[data-tab="references"]');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('.gv-panel')].map((p) => p.hidden)), [true, true, false]);
  assert.equal(await page.getAttribute('.gv-link', 'rel'), 'noopener noreferrer');

  const sliders = () => [...document.querySelectorAll('.gv-slider')].map((s) => [s.className, s.querySelector('.gv-name').textContent]);
  assert.deepEqual(await page.evaluate((read) => {
    window.sheets.open(1);
    return new Function(`return (${read})()`)();
  }, sliders.toString()), [['gv-slider', 'IMRaD structure']], 'the first is gone at once');
  await page.waitForSelector('.gv-slider.is-open');
  assert.deepEqual(await page.evaluate((read) => {
    document.querySelector('.gv-back').click();
    return [new Function(`return (${read})()`)(), document.getElementById('list').inert, document.querySelector('.report-modal').classList.contains('has-detail')];
  }, sliders.toString()), [[['gv-slider is-closing', 'IMRaD structure']], false, false]);
  await page.waitForFunction(() => document.querySelector('.gv-slider') === null);
  await page.close();

  const still = await harnessPage({ reducedMotion: 'reduce' });
  await still.evaluate(() => window.sheets.open(2));
  await still.waitForSelector('.gv-slider.is-open');
  await still.evaluate(() => window.sheets.close());
  assert.equal(await still.evaluate(() => document.querySelectorAll('.gv-slider').length), 0);
  await still.close();
});

// --- the built page over the mock core ------------------------------------------------------

const STATUSES = ['yes', 'no', 'unclear', 'yes', 'na'];
function essentialResult() {
  let n = 0;
  return {
    guides: EASE.map((r) => ({
      id: r.id, name: r.Name, url: r.references.primary.url,
      sections: r.Checklist.map((s) => ({
        section: s.section,
        total: s.items.length,
        items: s.items.map((i) => {
          const status = STATUSES[n % STATUSES.length];
          n += 1;
          return {
            item_id: i.item_id, name: i.item_name, question: i.item_question, background: i.item_question_background, optional: i.item_optional,
            status, evidence: i.item_id === 'T1' ? 'Evening light and melatonin onset' : '', where: i.item_id === 'T1' ? 'Title' : '', comment: `Comment on ${i.item_id}.`,
          };
        }),
      })),
    })),
  };
}

const RESULTS = 'vt_doriv_plugin_results_v1';

async function workspace({ record = libraryRecord(WORKSPACE_KEY, { title: 'Evening light and melatonin onset' }), results = null, reducedMotion = 'no-preference' } = {}) {
  const storage = { ...libraryStorage(record), ...(results ? { [RESULTS]: JSON.stringify({ [WORKSPACE_KEY]: results }) } : {}) };
  const page = await shell.open({ storage });
  await page.emulateMedia({ reducedMotion });
  await openFromLibrary(page, WORKSPACE_KEY);
  await page.evaluate(() => {
    window.__located = [];
    window.__vtShell.views.locator.locateQuote = (...args) => {
      window.__located.push(args);
      return true;
    };
  });
  return page;
}

const summary = (page) => page.evaluate(() => {
  const el = document.getElementById('guidelineSummary');
  const text = (e) => e?.textContent.replace(/\s+/g, ' ').trim() ?? null;
  return {
    hidden: el.hidden,
    title: text(el.querySelector('.gl-sum-title')),
    meta: [...el.querySelectorAll('.gl-sum-meta > span')].map(text),
    body: text(el.querySelector('.gl-sum-body')),
    chips: [...el.querySelectorAll('.gl-chip')].map((c) => [text(c), c.dataset.tip]),
    card: (() => {
      const card = document.querySelector('.gl-card[data-plugin="essential-guidelines"]');
      return [card.dataset.state, text(card.querySelector('.gl-figure')), text(card.querySelector('.gl-card-note'))];
    })(),
  };
});

const panel = (page) => page.evaluate(() => ({
  title: document.getElementById('resultsTitle').textContent.trim(),
  rows: [...document.querySelectorAll('#resultsBody .gl-item')].filter((r) => !r.hidden).map((r) => r.dataset.outcome),
}));

test('the Guidelines place before a run', async () => {
  const page = await workspace();
  await page.click('.tab[data-tab="guidelines"]');
  assert.deepEqual(await summary(page), {
    hidden: false, title: 'Not checked yet', meta: ['0 of 3 checks run'], chips: [],
    body: 'Each check reads the manuscript on this computer and takes a few minutes. Open one below to run it.',
    card: ['idle', 'Not checked yet', NOTE],
  });
  await page.close();
});

test('a finished Essential result: the summary’s chips, the dashboard and its checklist pages', async () => {
  const page = await workspace({ results: { 'essential-guidelines': essentialResult() } });
  await page.click('.tab[data-tab="guidelines"]');
  // 47 items cycling yes, no, unclear, yes, na: 19 met, 10 not met, 9 unclear and 9 not applicable.
  assert.deepEqual(await summary(page), {
    hidden: false, title: '19 items to review', meta: ['1 of 3 checks run'], body: null,
    chips: [['10 Not met', 'Show the not met items of every check'], ['9 Unclear', 'Show the unclear items of every check']],
    card: ['done', '10 not met', '9 unclear · 19 met · 9 not applicable'],
  });
  await page.click('#guidelineSummary .gl-chip[data-outcome="unclear"]');
  await page.waitForSelector('#resultsBody .gl-checklist');
  assert.deepEqual(await panel(page), { title: 'Guidelines', rows: Array(9).fill('unclear') });
  assert.equal(await page.textContent('#resultsBody .gl-sec summary .gl-sec-title'), 'Abstract page · Title');

  // The card opens the dashboard: the hero, its legend and the three guidelines.
  await page.evaluate(() => document.querySelector('.gl-card[data-plugin="essential-guidelines"]').click());
  await page.waitForSelector('#resultsBody .gl-dash .gl-hero');
  assert.deepEqual(await page.evaluate(() => {
    const text = (e) => e.textContent.replace(/\s+/g, ' ').trim();
    const hero = document.querySelector('.gl-hero');
    return {
      title: document.getElementById('resultsTitle').textContent.trim(),
      centre: text(hero.querySelector('.gl-ring-centre')),
      hero: [hero.getAttribute('role'), hero.getAttribute('aria-label'), hero.querySelector('.gl-hero-figure').hidden],
      legend: [...hero.querySelectorAll('.gl-legend-item')].map((b) => [text(b), b.dataset.tip]),
      head: text(document.querySelector('.gl-guides-head')),
      guides: [...document.querySelectorAll('.gl-guide')].map((g) => [text(g.querySelector('.gl-guide-name')), text(g.querySelector('.gl-guide-figure'))]),
      buttons: document.querySelectorAll('.gl-pause, .gl-rerun').length,
    };
  }), {
    title: 'Essential guidelines',
    centre: '47 items',
    hero: ['link', '10 not met · 9 unclear · 19 met · 9 not applicable. Show the items', true],
    legend: [['10 not met', 'Show the not met items'], ['9 unclear', 'Show the unclear items'], ['19 met', 'Show the met items'], ['9 not applicable', 'Show the not applicable items']],
    head: 'Across 3 guidelines',
    guides: [['Abstract page', '3 not met'], ['IMRaD structure', '5 not met'], ['Declarations', '2 not met']],
    buttons: 0,
  });
  await page.click('.gl-legend-item[data-outcome="no"]');
  await page.waitForSelector('#resultsBody .gl-checklist');
  assert.deepEqual(await panel(page), { title: 'Essential guidelines', rows: Array(10).fill('no') });
  // The filter opens the sections it shows; a row drills into the item page.
  await page.click('#resultsBody .gl-item[data-outcome="no"] .gl-item-head');
  await page.waitForSelector('#resultsBody .gl-item-page');
  assert.equal((await panel(page)).title, 'Abstract page · Title');
  await page.click('#resultsBack');
  await page.waitForSelector('#resultsBody .gl-checklist');
  // The hero opens the page filtered to what is not met.
  await page.click('#resultsBack');
  await page.click('#resultsBody .gl-guide:first-of-type');
  await page.waitForSelector('#resultsBody .gl-checklist');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('resultsTitle').textContent.trim(),
    [...document.querySelectorAll('#resultsBody .gl-sec-title')].map((t) => t.textContent)]), ['Abstract page', ['Title', 'Authors', 'Abstract', 'Keywords']]);
  await page.close();
});

test('an item with its evidence locates the quote from its page', async () => {
  const page = await workspace({ results: { 'essential-guidelines': essentialResult() } });
  await page.click('.tab[data-tab="guidelines"]');
  await page.click('.gl-card[data-plugin="essential-guidelines"]');
  await page.click('#resultsBody .gl-hero');
  await page.waitForSelector('#resultsBody .gl-checklist');
  await page.click('#resultsBody .of-toggle');
  await page.click('#resultsBody .of-item[data-key="all"]');
  await page.click('#resultsBody .gl-sec summary');
  await page.click('#resultsBody .gl-item[data-outcome="yes"] .gl-item-head');
  await page.waitForSelector('#resultsBody .gl-item-page');
  await page.click('#resultsBody .gl-evidence');
  assert.deepEqual(await page.evaluate(() => window.__located), [['Evening light and melatonin onset']]);
  await page.close();
});

test('Essential’s guideline list: three entries, each sheet over the list, Escape closes the sheet first', async () => {
  const page = await workspace();
  await page.click('.tab[data-tab="guidelines"]');
  await page.click('#browseGuidesBtn');
  await page.waitForSelector('#guidesBody .ga-item');
  assert.deepEqual(await page.evaluate(() => ({
    note: document.querySelector('#guidesBody .ga-note').textContent.slice(0, 40),
    entries: [...document.querySelectorAll('#guidesBody .ga-item')].map((e) => [e.querySelector('.ga-name').textContent, e.querySelector('.ga-sub')?.textContent ?? null, e.querySelector('.ga-count').textContent]),
  })), {
    note: 'What every research manuscript needs, wh',
    entries: EASE.map((r) => [r.Name, r.LongName, `${r.Checklist.reduce((n, s) => n + s.items.length, 0)} items`]),
  });
  await page.click('#guidesBody .ga-item:nth-of-type(2)');
  await page.waitForSelector('#guidesBody .gv-slider.is-open');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('guidesModal').classList.contains('has-detail'),
    document.querySelector('.guides-list').inert, document.querySelector('.gv-name').textContent]), [true, true, 'IMRaD structure']);
  await page.keyboard.press('Escape');
  await page.waitForFunction(() => document.querySelector('.gv-slider') === null);
  assert.equal(await page.evaluate(() => document.getElementById('guidesModal').hidden), false);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.getElementById('guidesModal').hidden), true);
  // Opened on a named guideline, its sheet shows at once.
  await page.evaluate(() => window.__vtShell.views.host.openGuidesModal('essential-guidelines', 'declarations'));
  await page.waitForSelector('#guidesBody .gv-slider.is-open');
  assert.equal(await page.textContent('.gv-name'), 'Declarations');
  await page.close();
});

// --- Formatting applied ---------------------------------------------------------------------

const longCaption = Array.from({ length: 31 }, (_, i) => `word${i}`).join(' ');
const formattingRecord = () => libraryRecord(WORKSPACE_KEY, {
  article: {
    abstractParagraphs: ['An abstract.'],
    sections: [{ head: 'Introduction', paragraphs: ['Text.'] }],
    displayItems: [
      { kind: 'figure', number: 1, label: 'Figure 1', caption: 'Figure 1. Light at home.', page: 2, aspect: 1.3, placement: 'in-context' },
      { kind: 'figure', number: 2, label: 'Figure 2', caption: longCaption, page: 3, aspect: 1.3, placement: 'in-context' },
    ],
  },
  crosscheck: { references: { references: [] }, invariants: [{ id: 'figures.order', message: 'Figure 2 is cited before Figure 1' }] },
});

test('Formatting applied: the Format card’s note, the record with its jumps, and the sources', async () => {
  const page = await workspace({ record: formattingRecord() });
  await page.waitForFunction(() => !document.getElementById('formatBtn').hidden);
  await page.hover('#formatBtn');
  await page.waitForSelector('#formatCard:not([hidden]) .fmt-row');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#formatCard .fmt-row')].map((r) => [r.querySelector('.fmt-name').textContent, r.querySelector('.fmt-note')?.textContent ?? null])),
    [['Formatting applied', '2 for the author']]);
  await page.click('#formatCard .fmt-row');
  await page.waitForSelector('#resultsBody .ts-group');
  assert.deepEqual(await page.evaluate(() => ({
    title: document.getElementById('resultsTitle').textContent.trim(),
    lead: document.querySelector('.ts-lead').textContent,
    links: [...document.querySelectorAll('.ts-lead a')].map((a) => [a.target, a.rel]),
    heads: [...document.querySelectorAll('.ts-head')].map((h) => h.textContent),
    author: [...document.querySelectorAll('.ts-row.is-no')].map((r) => [r.querySelector('.ts-mark').textContent, r.querySelector('.ts-line').textContent, r.querySelector('.ts-jump')?.dataset.tip ?? null]),
    foot: [...document.querySelectorAll('.ts-foot button')].map((b) => b.textContent),
  })), {
    title: 'Formatting applied',
    lead: 'The Formatted article was set from the original PDF in line with the AIAA guidelines for journal figures and tables and the ICMJE recommendations.',
    links: [['_blank', 'noopener noreferrer'], ['_blank', 'noopener noreferrer']],
    heads: ['Front matter set', 'Structure set', 'Figures and tables', 'Left to the author'],
    author: [['!', 'Figure 2 is cited before Figure 1', 'Show this in the manuscript'], ['!', 'Figure 2 caption runs to 31 words', 'Show this in the manuscript']],
    foot: ['Open the formatted article →', 'Every rule this view can apply →'],
  });
  await page.click('.ts-row.is-no:last-of-type .ts-jump');
  assert.deepEqual(await page.evaluate(() => window.__located), [[longCaption, 3]]);

  // Its sources, in the guideline browser, open as guideline sheets.
  await page.click('.ts-rules');
  await page.waitForSelector('#guidesBody .ts-source-entry');
  assert.deepEqual(await page.evaluate(() => [document.getElementById('guidesPaneTitle').textContent,
    document.querySelector('#guidesBody .ga-head').textContent,
    [...document.querySelectorAll('#guidesBody .ts-source-entry .ga-name')].map((n) => n.textContent.replace(/\s+/g, ' ').trim())]), [
    'Formatting applied', 'Sources (3)',
    ['AIAA — 5 rules this manuscript', 'ICMJE Recommendations — 1 rule this manuscript', 'The Chicago Manual of Style — 1 rule'],
  ]);
  await page.click('#guidesBody .ts-source-entry[data-source="icmje"]');
  await page.waitForSelector('#guidesBody .gv-slider.is-open');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('.gv-back').dataset.tip, document.querySelector('.gv-name').textContent,
    document.querySelector('.gv-longname').textContent]), ['Back to Formatting applied (Esc)', 'ICMJE Recommendations', 'ICMJE Recommendations, Preparing for Submission']);
  await page.close();
});
