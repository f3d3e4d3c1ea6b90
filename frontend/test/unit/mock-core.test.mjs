import assert from 'node:assert/strict';
import { test } from 'node:test';
import { createLiveCore } from '../../src/core-adapter.js';
import { checkSection } from '../../src/checklist-engine.js';
import { createFirstRun, createMockTransport } from '../../src/mock-core.js';

// The mock core as the page gets it, with recorded waits instead of real ones.
function mockCore(query = '', extra = {}) {
  const waits = [];
  const transport = createMockTransport({
    params: new URLSearchParams(query),
    sleep: (ms) => {
      waits.push(ms);
      return Promise.resolve();
    },
    opened: [],
    ...extra,
  });
  return { core: createLiveCore(transport, { isMock: true, scale: () => 1.5 }), waits };
}

const HOOKS = ['onStatus', 'onStage', 'onPage', 'onSection', 'onSections', 'onArticle', 'onTable', 'onTableSeat',
  'onDocText', 'onCounts', 'onCrossCheck', 'onProvenance'];

// Runs one operation to its end; answers [hook, argument] in arrival order.
function play(start) {
  return new Promise((resolve) => {
    const seen = [];
    const hooks = Object.fromEntries(HOOKS.map((hook) => [hook, (arg) => seen.push([hook, arg])]));
    hooks.onDone = () => resolve([...seen, ['onDone']]);
    hooks.onError = (message) => resolve([...seen, ['onError', message]]);
    start(hooks);
  });
}

const file = (name) => ({ name, arrayBuffer: async () => new ArrayBuffer(4) });
const compact = (events) => events.map(([hook, arg]) => (hook === 'onStage' ? `stage ${arg}` : hook.slice(2))).join(' ')
  .replace(/(Page )+/g, 'Page… ').replace(/(Section )+/g, 'Section… ').trim();

test('the sample run plays its stages and results in order, and ends with done', async () => {
  const { core, waits } = mockCore();
  const events = await play((hooks) => core.analyze(file('sample.pdf'), hooks));
  assert.equal(compact(events), 'stage render Status Page… stage structure Counts stage authors DocText stage sections '
    + 'Section… Provenance Sections Counts CrossCheck Article TableSeat Table Done');
  const pages = events.filter(([hook]) => hook === 'onPage').map(([, p]) => [p.page, p.total, p.width, p.height]);
  assert.deepEqual(pages, [[1, 3, 612, 792], [2, 3, 612, 792], [3, 3, 612, 792]]);
  const [first, last] = events.filter(([hook]) => hook === 'onCounts').map(([, c]) => c);
  assert.deepEqual([first.authorsPending, first.keywords, 'keywords' in first.tiles], [true, null, false]);
  assert.equal(last.authorsPending, false);
  assert.equal(last.keywords.length, 5);
  assert.deepEqual([last.pagesRead, last.pagesTotal], [3, 3]);
  assert.equal(events.find(([hook]) => hook === 'onProvenance')[1].engine.model, 'gemma4:12b');
  assert.equal(events.find(([hook]) => hook === 'onStatus')[1], 'Rendering pages…');
  const sections = events.find(([hook]) => hook === 'onSections')[1].sections;
  assert.deepEqual(events.filter(([hook]) => hook === 'onSection').map(([, s]) => s), sections);
  const table = events.find(([hook]) => hook === 'onTable')[1];
  assert.deepEqual([table.number, table.typeset.columns], [1, 3]);
  assert.equal(events.find(([hook]) => hook === 'onArticle')[1].displayItems.find((d) => d.kind === 'table').typeset, undefined);
  // Pages 120 ms apart, the authors stage 2.5 s, sections 160 ms apart, the table 200 + 200 ms.
  assert.deepEqual(waits.filter((ms) => ms > 0), [120, 120, 120, 2500, ...sections.map(() => 160), 200, 200]);
});

test('the sample follows the flags of the page address', async () => {
  const cases = [
    ['mockPages=many&reverse&mockPageDelay=5', 'x.pdf', (events, waits) => {
      const pages = events.filter(([hook]) => hook === 'onPage').map(([, p]) => p.page);
      assert.deepEqual(pages, Array.from({ length: 24 }, (_, i) => 24 - i));
      assert.equal(waits.filter((ms) => ms === 5).length, 24);
    }],
    ['', 'a-long-manuscript.pdf', (events) => {
      const counts = events.filter(([hook]) => hook === 'onCounts').at(-1)[1];
      assert.deepEqual([counts.pagesRead, counts.pagesTotal], [60, 80]);
    }],
    ['mockTableFail=1&mockTableAbsent=1&mockTableContinued=1&tableDelay=1000', 'x.pdf', (events, waits) => {
      const seat = events.find(([hook]) => hook === 'onTableSeat')[1];
      assert.equal(seat.absent, true);
      assert.equal(seat.continued.length, 1);
      assert.equal(events.find(([hook]) => hook === 'onTable')[1].typeset, null);
      assert.deepEqual(waits.slice(-2), [500, 500]);
    }],
    ['mockSupplement=1&mockNumbers=1&authorsVerified=1&mockOrcid=1', 'x.pdf', (events) => {
      const check = events.find(([hook]) => hook === 'onCrossCheck')[1];
      assert.equal(check.tables.supplementary.length, 1);
      assert.equal(check.numbers.length, 2);
      assert.equal(check.authors.verified, true);
      assert.match(check.authors.authors[0].orcid, /^\d{4}-\d{4}-\d{4}-\d{3}[\dX]$/);
      assert.equal(events.filter(([hook]) => hook === 'onCounts').at(-1)[1].tiles.authors.state, 'verified');
    }],
    ['mockBigDoc=1&mockTextDelay=3000', 'x.pdf', (events, waits) => {
      assert.ok(events.find(([hook]) => hook === 'onDocText')[1].length > 100_000);
      assert.ok(waits.includes(3000));
    }],
  ];
  for (const [query, name, check] of cases) {
    const { core, waits } = mockCore(query);
    check(await play((hooks) => core.analyze(file(name), hooks)), waits);
  }
  const plain = await play((hooks) => mockCore().core.analyze(file('x.pdf'), hooks));
  const check = plain.find(([hook]) => hook === 'onCrossCheck')[1];
  assert.deepEqual([check.tables.supplementary.length, check.numbers.length, check.authors.verified], [0, 0, false]);
  assert.equal(check.authors.authors.some((a) => 'orcid' in a), false);
});

test('re-analysing plays the sample; reopening streams the pages after 200 ms and ends', async () => {
  const again = await play((hooks) => mockCore().core.reanalyze('long.pdf:4', hooks));
  assert.equal(again.filter(([hook]) => hook === 'onCounts').at(-1)[1].pagesTotal, 80, 'the name comes from the key');
  const { core, waits } = mockCore();
  const reopened = await play((hooks) => core.openFromLibrary('x.pdf:4', hooks));
  assert.equal(compact(reopened), 'Status DocText Page… Done');
  assert.equal(reopened[0][1], 'Re-opening from your library…');
  assert.equal(waits[0], 200);
});

test('the other mock answers: ready engine, no page data, browser downloads, recorded links', async () => {
  const downloads = [];
  const windows = [];
  const opened = [];
  const extra = { download: (...args) => downloads.push(args), openWindow: (url) => windows.push(url), opened };
  const { core } = mockCore('ram=64', extra);
  assert.deepEqual(await core.engineStatus(), {
    stage: 3, engineDone: 0, engineTotal: 0, ollama: true, modelReady: true, modelDone: 9_380_000_000,
    modelTotal: 9_380_000_000, error: null, parser: 148, ramGb: 64,
  });
  assert.equal((await mockCore('ram=lots').core.engineStatus()).ramGb, 16);
  assert.equal(await core.pageDataUrl(1, 1), null);
  assert.equal(await core.saveExport('Vantorel Report - a.html', '<p>x</p>'), '(browser download) Vantorel Report - a.html');
  assert.deepEqual(downloads, [['Vantorel Report - a.html', '<p>x</p>']]);
  await core.openUrl('https://example.org/a');
  await mockCore('testHooks=1', extra).core.openUrl('https://example.org/b');
  assert.deepEqual(opened, ['https://example.org/a', 'https://example.org/b']);
  assert.deepEqual(windows, ['https://example.org/a'], 'test pages open no windows');
});

test('the mock registries: author samples by position, affiliations, keys, the spent allowance and their failures', async () => {
  const { core } = mockCore('');
  const names = ['Ana Printed', 'B One', 'C Two', 'D Three', 'E Four', 'F Five', 'G Six', 'H Seven'];
  const answers = await core.lookupAuthors(names, [], ['0000-0002-1825-0097']);
  assert.deepEqual(answers.map((a) => a.match ?? (a.none ? 'none' : a.ambiguous ? 'ambiguous' : '?')),
    ['orcid', 'institution', 'name', 'none', 'ambiguous', 'institution', 'name', 'institution']);
  assert.deepEqual([answers[0].printed.status, answers[5].registry, answers[6].registry], ['confirmed', 'orcid', 'semanticscholar']);
  const failing = await mockCore('openalexError=1').core.lookupAuthors(['A B']);
  assert.deepEqual(failing[0].asked, { openalex: 'error', orcid: 'error', semanticscholar: 'error' });
  assert.equal(failing[0].error, 'OpenAlex could not be reached');
  const ror = await core.lookupAffiliations(['Dept of Sleep, Northmere University, UK', 'Harlow Institute', 'Somewhere Else']);
  assert.deepEqual(ror.map((r) => [r.status, r.name ?? null, r.namePresent ?? null]),
    [['matched', 'Northmere University', true], ['matched', 'Harlow Institute', false], ['unmatched', null, null]]);
  assert.equal(ror[2].suggestions.length, 1);
  assert.deepEqual((await mockCore('rorError=1').core.lookupAffiliations(['X']))[0], { status: 'error', error: 'ROR could not be reached', rateLimited: false });

  assert.deepEqual(await core.onlineServices(), { keys: { openalex: false, semanticScholar: false }, openalexSpentUntil: null });
  assert.deepEqual(await core.saveApiKey('semanticScholar', 'k'), { openalex: false, semanticScholar: true });
  await assert.rejects(core.saveApiKey('crossref', 'k'), /^Error: no such service: crossref$/);
  const spent = mockCore('openalexSpent=1').core;
  const until = (await spent.onlineServices()).openalexSpentUntil;
  assert.ok(Math.abs(until - (Date.now() / 1000 + 3600)) < 5, String(until));
  await spent.saveApiKey('openalex', 'key');
  assert.equal((await spent.onlineServices()).openalexSpentUntil, null, 'spent only while no OpenAlex key is set');
});

test('a first run: the server after 1.2 s, the download from 1.5 s, a failing one stopped at 46 % until retried', () => {
  let t = 0;
  const pick = ({ ollama, modelTotal, modelDone, modelReady, error }) => ({ ollama, modelTotal, modelDone, modelReady, error });
  const run = createFirstRun({ secs: 2, failing: true, now: () => t });
  const at = (ms) => {
    t = ms;
    return pick(run.status());
  };
  assert.deepEqual(at(1199), { ollama: false, modelTotal: 0, modelDone: 0, modelReady: false, error: null });
  assert.deepEqual(at(1500), { ollama: true, modelTotal: 9_380_000_000, modelDone: 0, modelReady: false, error: null });
  assert.equal(at(2000).modelDone, 2_345_000_000);
  const stopped = { ollama: true, modelTotal: 9_380_000_000, modelDone: 4_314_800_000, modelReady: false,
    error: 'the connection to the model server was lost (the download resumes where it stopped)' };
  assert.deepEqual(at(2420), stopped);
  assert.deepEqual(at(60_000), stopped);
  run.retry();
  assert.equal(at(60_540).modelDone, 6_847_400_000);
  assert.equal(at(61_080).modelReady, true);
  assert.equal(at(61_080).error, null);
});

test('over the mock core with firstRun the page goes through the set-up as the desktop would', async () => {
  const { createCoreAdapter } = await import('../../src/core-adapter.js');
  assert.equal(createCoreAdapter({ scope: { location: { search: '?firstRun&firstRunSecs=2' } } }).isMock, false);
  assert.equal(createCoreAdapter({ scope: { location: { search: '' } } }).isMock, true);
});

test('checklist prompts get one answer per item asked, anchored where the engine finds it', async () => {
  const { core } = mockCore();
  const ctx = {
    docText: '',
    counts: { title: 'Light at night', abstractText: 'We measured evening light in forty homes.' },
    article: { sections: [{ head: 'Methods', paragraphs: ['Each home kept a light logger for two weeks.'] }] },
    llm: core,
  };
  const section = { section: 'Methods', items: ['M1', 'M2', 'M3'].map((id) => ({ item_id: id, item_question: `${id}?` })) };
  const items = await checkSection(ctx, { Name: 'IMRaD structure' }, section);
  assert.deepEqual(items.map((i) => [i.item_id, i.status, i.where]), [['M1', 'yes', 'Abstract'], ['M2', 'yes', 'Methods'], ['M3', 'no', 'Abstract']]);
});

test('matcher prompts get the allowed guidelines the manuscript names, with the sentence as the reason', async () => {
  const { core } = mockCore();
  const { match } = await import('../../src/guideline-matcher.js');
  const records = [
    { id: 'trial-guide', Name: 'Trial guide', Keywords: ['randomised'], Matching: { Role: 'primary' }, Checklist: [] },
    { id: 'stats-guide', Name: 'Stats guide', Keywords: ['confidence interval'], Matching: { Role: 'secondary' }, Checklist: [] },
    { id: 'animal-guide', Name: 'Animal guide', Keywords: ['mice'], Matching: { Role: 'primary' }, Checklist: [] },
  ];
  const ctx = { docText: 'Pupils were randomised to two lights.\nWe give 95% confidence intervals.', counts: { title: 'Light' }, llm: core };
  const got = await match(ctx, records);
  assert.deepEqual(got.map((g) => [g.id, g.primary, g.matchReason]), [
    ['trial-guide', true, 'The manuscript says: “Pupils were randomised to two lights.”'],
    ['stats-guide', false, 'The manuscript says: “We give 95% confidence intervals.”'],
  ]);
});

test('the sample chat answer streams in 12-character pieces and verifies against its own prompt', async () => {
  const { retrieve } = await import('../../src/chat-retrieval.js');
  const { systemPrompt, userMessage, validateReply, wholeManuscriptContext } = await import('../../src/chat-validate.js');
  const sample = await import('../../src/mock-sample.js');
  const record = { sections: sample.sampleSections(), counts: sample.sampleCounts({ pages: { read: 3, total: 3 } }), crosscheck: sample.sampleCrossCheck({}) };
  const docText = sample.sampleDocText();
  const pack = retrieve('What did the pupils wear at night?', { record, docText });
  const { core } = mockCore();
  const pieces = [];
  const ask = (context) => [{ role: 'system', content: systemPrompt({}) }, { role: 'user', content: userMessage(context, 'Why?') }];
  const reply = await core.chatComplete(ask(pack.context), { compact: true, onText: (p) => pieces.push(p) });
  assert.equal(pieces.join(''), JSON.stringify(reply));
  assert.ok(pieces.slice(0, -1).every((p) => p.length === 12));
  const source = { quoteText: `${docText}\n${pack.context}`, abstract: pack.abstract, body: pack.passagesText, blocks: pack.cited };
  const checked = validateReply(reply, source);
  assert.equal(checked.ok, true, checked.reason);
  assert.ok(checked.citations[1].passage);
  const whole = await core.chatComplete(ask(wholeManuscriptContext(docText)));
  assert.equal(validateReply(whole, { quoteText: docText }).ok, true);
});
