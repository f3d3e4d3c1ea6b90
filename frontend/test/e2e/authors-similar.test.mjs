// The Authors and Affiliations panes, the Similar place and the Number consistency place on the
// built page over the mock core.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  dropFiles, libraryRecord, libraryStorage, openFromLibrary, pdfFile, shellPagesSuite,
} from '../support/shell-page.mjs';

const suite = shellPagesSuite();
const wait = (page, fn, arg) => page.waitForFunction(fn, arg, { timeout: 20000 });
const SAMPLE_KEY = 'sample.pdf:9';

// The sample played to its end, its author and affiliation look-ups settled.
async function sampleRun(query = '') {
  const page = await suite.pages.open({ query });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await dropFiles(page, [pdfFile('sample.pdf')]);
  await wait(page, () => window.__vtShell.state.analysingKey === null && document.querySelector('.count-tile[data-key="authors"]')
    && !document.querySelector('.count-tile .count-spin') && document.querySelector('.count-tile[data-key="authors"] .count-badge').hidden
    && document.querySelector('.count-tile[data-key="affiliations"] .count-badge').hidden);
  return page;
}

const face = (page, key) => page.evaluate((k) => {
  const t = document.querySelector(`.count-tile[data-key="${k}"]`);
  return { value: t.dataset.value, note: t.querySelector('.count-note').textContent, tip: t.dataset.tip };
}, key);
const openTile = async (page, key, ready) => {
  await page.click(`.count-tile[data-key="${key}"]`);
  await wait(page, ready);
};
const titleIs = (page, title) => wait(page, (t) => document.getElementById('resultsTitle').textContent.startsWith(t), title);

test('Authors: the sample’s states by position, the author view, its record and links', async () => {
  const page = await sampleRun('&mockOrcid=1');
  const tile = await face(page, 'authors');
  assert.deepEqual([tile.value, tile.note], ['4', 'all affiliated']);
  assert.match(tile.tip, /3 of 4 found in research databases · 2 verified/);
  await openTile(page, 'authors', () => document.querySelectorAll('#resultsBody .author-row').length === 4);
  const rows = await page.evaluate(() => [...document.querySelectorAll('#resultsBody .author-row')].map((r) => [r.dataset.state, r.querySelector('.au-sub').textContent]));
  assert.deepEqual(rows, [
    ['orcid', 'Verified by ORCID · OpenAlex · 230 works'], ['inst', 'Verified · OpenAlex · 27 works'],
    ['name', 'Possible match · OpenAlex · 34 works'], ['none', 'Not found in any research database'],
  ]);
  assert.equal(await page.evaluate(() => document.querySelector('#resultsBody .of-filter')?.dataset.filter), 'authors-profiles');
  assert.equal(await page.evaluate(() => document.querySelector('#resultsBody .author-row .au-tag')?.textContent), 'Corresponding');

  await page.click('#resultsBody .author-row[data-state="orcid"] .au-sub');
  await titleIs(page, 'Mara Lindqvist');
  const view = await page.evaluate(() => ({
    sentence: document.querySelector('#resultsBody .author-sentence').textContent,
    record: document.querySelector('#resultsBody .au-rec').getAttribute('href'),
    stats: document.querySelector('#resultsBody .au-rec-stats').textContent,
    how: document.querySelector('#resultsBody .au-how summary').textContent,
    asked: [...document.querySelectorAll('#resultsBody .au-asked li')].map((li) => li.textContent),
    printed: document.querySelector('#resultsBody .author-printed .au-verdict').textContent,
    links: [...document.querySelectorAll('#resultsBody .au-links a')].map((a) => a.textContent),
  }));
  assert.equal(view.sentence, 'The ORCID iD the manuscript prints for them is registered under this name.');
  assert.match(view.record, /^https:\/\/openalex\.org\//);
  assert.equal(view.stats, '230 works · 1,330 citations');
  assert.equal(view.how, 'How it was matched');
  assert.deepEqual(view.asked, ['OpenAlex verified by the ORCID iD', 'ORCID not asked: already found', 'Semantic Scholar not asked: already found']);
  assert.equal(view.printed, 'Registered to this author');
  assert.deepEqual(view.links, ['Google, with Northbridge University'], 'the printed iD is the record’s own');
  await page.click('#resultsBack');
  await page.click('#resultsBody .author-row[data-state="none"] .au-open');
  await titleIs(page, 'Peter Haldane');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#resultsBody .au-links a')].map((a) => a.dataset.link)), ['openalex', 'orcid', 'web']);
  await page.close();
});

test('openalexError=1 stores nothing and the button ends in Try again', async () => {
  const page = await sampleRun('&openalexError=1');
  assert.match((await face(page, 'authors')).tip, /Not looked up yet/);
  assert.equal(await page.evaluate(() => localStorage.getItem('vantorel.authorRegistry')), null);
  await openTile(page, 'authors', () => document.querySelector('#resultsBody .au-lookup-run'));
  assert.equal(await page.getAttribute('#resultsBody .au-lookup-run', 'data-tip'), 'Sends the 4 author names, and nothing else from the manuscript');
  await page.click('#resultsBody .au-lookup-run');
  await wait(page, () => document.querySelector('#resultsBody .au-lookup-run').textContent === 'Try again');
  const error = await page.evaluate(() => {
    const line = document.querySelector('#resultsBody .registry-error');
    return [line.hidden, line.textContent, line.dataset.tip];
  });
  assert.deepEqual(error, [false, 'The registries could not be reached. Check the internet connection and try again.', 'OpenAlex could not be reached']);
  assert.equal(await page.evaluate(() => localStorage.getItem('vantorel.authorRegistry')), null);
  await page.close();
});

test('Affiliations: the note, the meter, the two areas and the affiliation views; rorError=1 stores nothing', async () => {
  const page = await sampleRun('&authorsVerified=1');
  const tile = await face(page, 'affiliations');
  assert.deepEqual([tile.value, tile.note], ['3', 'Department of Sleep Medicine +2']);
  assert.match(tile.tip, /2 of 3 affiliations matched in ROR/);
  await openTile(page, 'affiliations', () => document.querySelectorAll('#resultsBody .ref-area').length === 2);
  const areas = await page.evaluate(() => [...document.querySelectorAll('#resultsBody .ref-area')].map((a) => [a.dataset.area, a.querySelector('.au-verdict span').textContent]));
  assert.deepEqual(areas, [
    ['links', 'Every author has an affiliation, and every affiliation belongs to an author'],
    ['records', '1 with a registered name · 1 printed differently · 1 with no confident match'],
  ]);
  await page.click('#resultsBody .ref-area[data-area="records"]');
  await titleIs(page, 'Institution records');
  const rows = await page.evaluate(() => [...document.querySelectorAll('#resultsBody .aff-row')].map((r) => [r.dataset.outcome, r.querySelector('.pick-sub').textContent]));
  assert.deepEqual(rows, [
    ['named', 'Northbridge University · Northmere · United Kingdom'],
    ['differs', 'Calderwood University Hospital · Northmere · United Kingdom'],
    ['unmatched', 'No confident match in ROR'],
  ]);
  await page.click('#resultsBody .aff-row[data-outcome="differs"]');
  await titleIs(page, 'Affiliation 2');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#resultsBody .aff-also').textContent,
    [...document.querySelectorAll('#resultsBody .aff-view .au-verdict')].map((v) => v.className)]),
  ['Also registered as: Calderwood University Hospital (former name)', ['au-verdict', 'au-verdict is-over']]);
  await page.click('#resultsBack');
  await page.click('#resultsBody .aff-row[data-outcome="unmatched"]');
  await titleIs(page, 'Affiliation 3');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#resultsBody a[data-link="suggestion"]').length), 1);
  await page.close();

  const failing = await sampleRun('&rorError=1');
  assert.equal(await failing.evaluate(() => localStorage.getItem('vantorel.affiliationRegistry')), null);
  await failing.close();
});

// A stored look-up: one author whose printed iD is someone else's, one whose answer failed.
test('a flagged printed iD and a failed answer: the row flags, the view, and the allowance note', async () => {
  const AFF = 'Dept A, Alpha University';
  const printedId = '0000-0003-4172-9503';
  const crosscheck = {
    references: { references: [] },
    authors: { available: true, verified: true, affiliations: [AFF], authors: [{ name: 'Ann Bo', affiliations: [AFF], orcid: printedId }, { name: 'Cy Dee', affiliations: [AFF] }] },
  };
  const stored = {
    v: 5, checkedAt: '2026-01-01T00:00:00Z', names: ['Ann Bo', 'Cy Dee'], orcids: [printedId, ''],
    results: [
      { match: 'name', registry: 'openalex', id: 'https://openalex.org/A1', display_name: 'Ann Bo', orcid: '0000-0002-1825-0097', works: 1234, asked: { openalex: 'name' }, printed: { status: 'other', orcid: printedId, name: 'Someone Else' } },
      { error: 'OpenAlex is busy', asked: { openalex: 'error' } },
    ],
  };
  const record = libraryRecord('flag.pdf:1', { crosscheck });
  record.counts = { ...record.counts, authors: 2, authorsPending: false };
  const page = await suite.pages.open({
    query: '&openalexSpent=1&openalexError=1',
    storage: { ...libraryStorage(record), 'vantorel.authorRegistry': JSON.stringify({ 'flag.pdf:1': stored }) },
  });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.evaluate(() => {
    window.__asked = [];
    const { core } = window.__vtShell;
    const real = core.lookupAuthors;
    core.lookupAuthors = (names, ...rest) => {
      window.__asked.push(names);
      return real(names, ...rest);
    };
  });
  await openFromLibrary(page, 'flag.pdf:1');
  await wait(page, () => window.__asked.length === 1 && document.querySelector('.count-tile[data-key="authors"] .count-badge').hidden);
  assert.deepEqual(await page.evaluate(() => window.__asked), [['Cy Dee']], 'only the failed name is asked again');
  await openTile(page, 'authors', () => document.querySelectorAll('#resultsBody .author-row').length === 2);
  const drawn = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#resultsBody .author-row')].map((r) => [r.dataset.outcome, r.querySelector('.au-sub').textContent]),
    flag: document.querySelector('#resultsBody .au-flag')?.dataset.tip,
    note: document.querySelector('#resultsBody .svc-allowance')?.textContent ?? '',
    facets: [...document.querySelectorAll('#resultsBody .of-item .of-label')].map((l) => l.firstChild.textContent),
  }));
  assert.deepEqual(drawn.rows, [['name orcidflag', 'Possible match · OpenAlex · 1,234 works'], ['error', 'Not checked: a database did not answer']]);
  assert.equal(drawn.flag, 'Registered to someone else');
  assert.match(drawn.note, /^1 author could not be checked: OpenAlex’s free daily allowance for this computer is used up until \d{2}:\d{2}\./);
  assert.ok(drawn.facets.includes('Wrong ORCID iD') && drawn.facets.includes('Not checked'), JSON.stringify(drawn.facets));
  await page.click('#resultsBody .author-row[data-state="name"] .au-open');
  await titleIs(page, 'Ann Bo');
  const view = await page.evaluate(() => ({
    printed: document.querySelector('#resultsBody .author-printed .au-verdict').textContent,
    links: [...document.querySelectorAll('#resultsBody .au-links a')].map((a) => [a.dataset.link, a.href]),
  }));
  assert.equal(view.printed, 'Registered to Someone Else, not to this author');
  assert.deepEqual(view.links[0], ['printed', `https://orcid.org/${printedId}`]);
  await page.close();
});

const similarState = (page) => page.evaluate(() => {
  const panel = document.getElementById('similarPanel');
  return {
    title: panel.querySelector('.sim-card-title > span')?.textContent ?? '',
    meta: panel.querySelector('.sim-meta')?.textContent ?? '',
    pills: [...panel.querySelectorAll('.sim-pill')].map((p) => p.textContent),
    items: panel.querySelectorAll('.sim-item:not(.sim-placeholder)').length,
    note: panel.querySelector('.svc-allowance')?.textContent ?? '',
    button: panel.querySelector('.sim-find') ? [panel.querySelector('.sim-find').textContent, panel.querySelector('.sim-find').disabled] : null,
    error: panel.querySelector('.sim-error')?.textContent ?? '',
  };
});
const similarSettled = (page) => wait(page, () => {
  const title = document.querySelector('#similarPanel .sim-card-title > span')?.textContent ?? '';
  return title !== '' && title !== 'Searching the literature…';
});

test('Similar: searched when opened, its pills and list, kept across a reload', async () => {
  const page = await sampleRun();
  await page.keyboard.press('Control+5');
  await wait(page, () => document.querySelector('#similarPanel .sim-card-title > span')?.textContent === 'Searching the literature…');
  await similarSettled(page);
  const found = await similarState(page);
  assert.equal(found.title, '5 publications like this manuscript');
  assert.match(found.meta, /^Searched \d{1,2} [A-Z][a-z]{2},? \d{2}:\d{2}$/);
  assert.deepEqual(found.pills, ['OpenAlex 25 found', 'Semantic Scholar busy, not asked', 'PubMed 20 found']);
  assert.equal(found.items, 5);
  await page.reload();
  await wait(page, () => window.__vtShell?.views.setup.isReady());
  await openFromLibrary(page, SAMPLE_KEY);
  await page.keyboard.press('Control+5');
  await wait(page, () => document.querySelector('#similarPanel .sim-card-title > span')?.textContent === '5 publications like this manuscript');
  await page.close();
});

test('Similar with the allowance spent, and a search that fails', async () => {
  const spent = await sampleRun('&openalexSpent=1');
  await spent.keyboard.press('Control+5');
  await similarSettled(spent);
  const s = await similarState(spent);
  assert.deepEqual(s.pills, ['OpenAlex busy, not asked', 'Semantic Scholar not asked: no key', 'PubMed 3 found']);
  assert.match(s.note, /^OpenAlex was not asked, so fewer publications were found: /);
  await spent.close();

  const failing = await sampleRun('&similarError=1');
  await failing.keyboard.press('Control+5');
  await similarSettled(failing);
  const f = await similarState(failing);
  assert.deepEqual([f.title, f.error, f.button], ['The search did not finish', 'The services could not be reached.', ['Try again', false]]);
  await failing.close();
});

test('Similar during an analysis starts nothing; its button waits for the reading to end', async () => {
  const page = await suite.pages.open({ query: '&mockPageDelay=400' });
  await page.emulateMedia({ reducedMotion: 'reduce' });
  await page.evaluate(() => {
    window.__similarSent = 0;
    const { core } = window.__vtShell;
    const real = core.similarPublications;
    core.similarPublications = (...args) => {
      window.__similarSent += 1;
      return real(...args);
    };
  });
  await dropFiles(page, [pdfFile('sample.pdf')]);
  await wait(page, () => window.__vtShell.state.analysingKey !== null);
  await page.keyboard.press('Control+5');
  await wait(page, () => document.querySelector('#similarPanel .sim-find'));
  const during = await similarState(page);
  assert.deepEqual(during.button, ['Find similar publications', true]);
  assert.equal(await page.evaluate(() => window.__similarSent), 0);
  await wait(page, () => window.__vtShell.state.analysingKey === null && document.querySelector('#similarPanel .sim-find')?.disabled === false);
  assert.equal(await page.evaluate(() => window.__similarSent), 0);
  await page.close();
});

test('Number consistency: the findings and what was checked, and a manuscript read before the counts', async () => {
  const page = await sampleRun('&mockNumbers=1');
  await page.keyboard.press('Control+6');
  await wait(page, () => document.querySelector('#numbersPanel .np-title')?.textContent === '2 inconsistencies found');
  const drawn = await page.evaluate(() => ({
    sub: document.querySelector('#numbersPanel .np-sub').textContent,
    places: [...document.querySelectorAll('#numbersPanel .nc-place')].map((b) => [b.querySelector('b').textContent, b.textContent]),
    total: document.querySelector('#numbersPanel .nc-fold-total').textContent,
  }));
  assert.equal(drawn.sub, '23 numbers checked against each other');
  assert.deepEqual(drawn.places, [
    ['Table 1, Female, n (%) · Dim first (n = 21)', 'Table 1, Female, n (%) · Dim first (n = 21) 12 (52.4)'],
    ['Results', 'Results …the delay was 24.2 minutes (95% CI 31.7 to 19.1)…'],
  ]);
  assert.equal(drawn.total, '23 numbers');
  await page.close();

  const { numbersChecked, ...crosscheck } = (await import('../../src/mock-sample.js')).sampleCrossCheck({ numbers: false });
  const zero = { ...crosscheck, numbersChecked: Object.fromEntries(Object.keys(numbersChecked).map((k) => [k, 0])) };
  const old = await suite.pages.open({ storage: libraryStorage(libraryRecord('old.pdf:1', { crosscheck }), libraryRecord('zero.pdf:2', { crosscheck: zero })) });
  const place = () => old.evaluate(() => ({
    title: document.querySelector('#numbersPanel .np-title').textContent,
    sub: document.querySelector('#numbersPanel .np-sub')?.textContent ?? '',
    note: document.querySelector('#numbersPanel .nc-fold-body .nc-note').textContent,
    here: [...new Set([...document.querySelectorAll('#numbersPanel .nc-here')].map((c) => c.textContent))],
  }));
  await openFromLibrary(old, 'old.pdf:1');
  await old.keyboard.press('Control+6');
  await wait(old, () => document.querySelector('#numbersPanel .np-title'));
  assert.deepEqual(await place(), { title: 'Nothing to check', sub: '', note: 'This manuscript was analysed before the checks counted what they read.', here: ['–'] });
  await old.click('#newBtn');
  await openFromLibrary(old, 'zero.pdf:2');
  await wait(old, () => document.querySelector('#numbersPanel .nc-fold-total')?.textContent === '0 numbers');
  const nothing = 'Nothing in this manuscript is in a form these checks read.';
  assert.deepEqual(await place(), { title: 'Nothing to check', sub: nothing, note: nothing, here: ['–'] });
  await old.close();
});
