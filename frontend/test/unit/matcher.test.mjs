// The guideline matcher on small synthetic records and scripted model replies: the texts the
// pattern groups read, the rule pass, the model pass and its gates, and the merge, pruning and
// ordering of the final list; then the two checks built on it.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import {
  MATCHER_PROMPT, cutReferences, domainGate, guideCard, match, matchingTexts, rule_pass, selectorText, statisticsRank,
} from '../../src/guideline-matcher.js';
import { STATISTICS_SET } from '../../src/guideline-catalogue.js';
import { matchedGuidelines, statisticsGuidelines } from '../../src/matched-guidelines.js';

const CUE = { Field: 'full_text', Patterns: ['\\bcue\\b'] };
const items = (n) => Array.from({ length: n }, (_, i) => ({
  item_id: `i${i}`, item_name: `Item ${i}`, item_question: `Question ${i}?`, item_question_background: '', item_extraction_instruction: '', item_optional: false,
}));

// A secondary record picked by the word "cue" unless told otherwise.
function record(id, matching = {}, { items: n = 3, ...fields } = {}) {
  return {
    id, Name: id, LongName: '', Description: '',
    Matching: { Version: '1.0.0', Enabled: true, Role: 'secondary', RequiredAny: [CUE], ...matching },
    Checklist: [{ section: 'Methods', items: items(n) }],
    ...fields,
  };
}

const ctxOf = (docText, reply = null, { title = 'A title', abstract = '' } = {}) => {
  const calls = [];
  return {
    calls,
    docText,
    counts: { title, abstractText: abstract, bodyText: '' },
    llm: {
      async chatComplete(messages) {
        calls.push(messages);
        if (reply instanceof Error) throw reply;
        return typeof reply === 'function' ? reply(messages) : reply;
      },
    },
  };
};

const ids = (list) => list.map((r) => r.id);

describe('the texts the groups read', () => {
  test('the reference list is cut at its heading, bare or numbered, the earlier hit winning', () => {
    const cases = [
      ['Methods text.\nReferences\n1. Smith.', 'Methods text.'],
      ['Methods text.\n  12 References  \n1. Smith.', 'Methods text.'],
      ['Methods text.\n7.1 Bibliography\n1. Smith.', 'Methods text.'],
      ['Intro.\nWORKS CITED\nLater.\nReferences\nEnd.', 'Intro.'],
      ['Intro.\n3 References\nLater.\nBibliography\nEnd.', 'Intro.'],
      ['See the references below for details.\nEnd.', 'See the references below for details.\nEnd.'],
      ['  No list at all.  ', 'No list at all.'],
      ['', ''],
    ];
    for (const [text, kept] of cases) assert.equal(cutReferences(text), kept, JSON.stringify(text));
  });

  test('body takes 12,000 characters; the abstract falls back to its first 3,000; empty parts are left out', () => {
    const long = 'x'.repeat(13000);
    const t = matchingTexts('  Title  ', '', long);
    assert.deepEqual([t.title, t.body.length, t.abstract.length], ['Title', 12000, 3000]);
    assert.equal(t.front, `Title\n\n${'x'.repeat(3000)}`);
    const noTitle = matchingTexts('', ' An abstract. ', 'Body.');
    assert.deepEqual([noTitle.front, noTitle.combined], ['An abstract.', 'An abstract.\n\nBody.']);
  });

  test('a selector reads combined, front, title or abstract', () => {
    const texts = { title: 'T', abstract: 'A', front: 'F', combined: 'C' };
    const cases = [
      ['', 'C'], ['full_text', 'C'], ['title|full_text', 'C'], ['title|abstract', 'F'], ['title|keywords', 'F'],
      ['title|study_type|journal', 'F'], ['title', 'T'], ['title|journal', 'T'], ['abstract', 'A'], ['keywords', 'A'],
      ['study_type|abstract', 'A'], ['journal', 'F'], [undefined, 'C'],
    ];
    for (const [selector, read] of cases) assert.equal(selectorText(selector, texts), read, String(selector));
  });
});

describe('domain gate and statistics rank', () => {
  test('a record naming a domain passes only a manuscript that names the same domain', () => {
    const uro = record('uro-stats', {}, { Name: 'Urology statistics', Description: 'For cardiovascular work too.' });
    const cases = [
      [uro, 'A urology clinic study.', true],
      // The first test the record passes decides: urology, not cardiovascular.
      [uro, 'A cardiovascular study.', false],
      [uro, '', true],
      [record('heart', {}, { Description: 'Guidance of the heart association.' }), 'Data from cardiology wards.', true],
      [record('neuro', {}, { Name: 'Neuro reporting' }), 'A neuroscience study.', false],
      [record('plain'), 'Anything at all.', true],
    ];
    for (const [r, text, passes] of cases) assert.equal(domainGate(r, text), passes, `${r.id}: ${text}`);
  });

  test('the statistics rank: 0 not statistics, 3 domain-specific, 2 design-specific, 1 otherwise', () => {
    const cases = [
      [{ id: 'consort', Name: 'CONSORT', Description: 'Reporting randomised trials.' }, 0],
      [{ id: 'sampl', Name: 'SAMPL', Description: 'Basic reporting of methods.' }, 1],
      [{ id: 'asa', Name: 'ASA', Description: 'A statement on p-values.' }, 1],
      [{ id: 'aha', Name: 'AHA Statistics', Description: 'For cardiovascular medicine.' }, 3],
      [{ id: 'apa', Name: 'Numbers and Statistics Guide', Description: 'Of the psychological association.' }, 3],
      [{ id: 'trial-stats', Name: 'Trial statistics', Description: '' }, 2],
      [{ id: 'x', Name: 'Statistical methods', Description: 'For AI models.' }, 2],
    ];
    for (const [r, rank] of cases) assert.equal(statisticsRank(r), rank, r.id);
  });
});

describe('the rule pass', () => {
  test('a record is skipped on a missed requirement, an exclusion, the domain gate or Enabled false', () => {
    const text = 'A cue here. Also the word extra. Nothing about kidneys.';
    const records = [
      record('picked'),
      record('needs-all', { RequiredAll: [CUE, { Field: 'full_text', Patterns: ['\\bmissing\\b'] }] }),
      record('has-all', { RequiredAll: [CUE, { Field: 'full_text', Patterns: ['\\bextra\\b'] }] }),
      record('negative', { Negative: [{ Field: 'full_text', Patterns: ['\\bextra\\b'] }] }),
      record('strong-negative', { StrongNegative: [{ Field: 'full_text', Patterns: ['\\bextra\\b'] }] }),
      record('gated', {}, { Name: 'Renal statistics' }),
      record('disabled', { Enabled: false }),
      record('no-cue', { RequiredAny: [{ Field: 'full_text', Patterns: ['\\babsent\\b'] }] }),
      record('bad-pattern-only', { RequiredAny: [{ Field: 'full_text', Patterns: ['(unclosed'] }] }),
      record('bad-and-good', { RequiredAny: [{ Field: 'full_text', Patterns: ['(unclosed', '\\bcue\\b'] }] }),
      { id: 'no-matching', Name: 'No matching', Checklist: [{ section: 'S', items: items(1) }] },
      record('no-role', { Role: undefined, RequiredAny: [] }),
    ];
    assert.deepEqual(ids(rule_pass('', '', text, records)), ['has-all', 'picked', 'bad-and-good']);
  });

  test('scores rank the records, ties keep catalogue order, and seven are kept', () => {
    const group = (...patterns) => ({ Field: 'full_text', Patterns: patterns });
    const records = [
      record('a'), // 10 + 8 + 4
      record('b', { StrongPositive: [group('\\bcue\\b', '\\bone\\b')] }), // 18 + 28 + 4
      record('c', { Role: 'Primary' }), // 18 + 16
      record('d', { RequiredAll: [group('\\bone\\b')] }), // 18 + 10 + 4
      record('e'), // as a
      record('f', { RequiredAny: [CUE, group('\\bone\\b')] }), // 20 + 16 + 4
      record('g', { RequiredAny: [group('\\bcue\\b', '\\bone\\b')] }), // 20 + 8 + 4, as d
      record('h'), // as a, past the seventh
    ];
    // Each pattern counts once however often it matches.
    assert.deepEqual(ids(rule_pass('', '', 'cue one cue one cue', records)), ['b', 'f', 'c', 'd', 'g', 'a', 'e']);
  });

  test('an empty manuscript matches nothing', () => {
    assert.deepEqual(rule_pass('', '', '', [record('a', { RequiredAny: [{ Field: 'full_text', Patterns: ['^'] }] })]), []);
  });
});

describe('the model pass', () => {
  test('the system prompt and the user message as the model reads them', async () => {
    const tail = 'end of the text '.repeat(150);
    const text = `${'Opening words. '.repeat(700)}${tail}\nReferences\nSmith J. A paper.`;
    const records = [
      record('one', { NotFor: 'n'.repeat(230), Domains: ['d'.repeat(40), '', 'b', 'c', 'e', 'f', 'g'] }, {
        Name: 'One', Description: 'x'.repeat(221), Keywords: Array.from({ length: 9 }, (_, i) => `k${i}`),
        ManuscriptType: ['m'.repeat(41), '', 'b', 'c', 'e'], StudyType: ['Trial'],
      }),
      record('two', { Role: 'primary' }, { Name: '' }),
    ];
    const ctx = ctxOf(text, null, { title: '  A Title  ' });
    await match(ctx, records);
    const [[system, user]] = ctx.calls;
    assert.deepEqual([system.role, system.content, user.role], ['system', MATCHER_PROMPT, 'user']);
    const cut = cutReferences(text);
    assert.ok(cut.length > 11000);
    assert.equal(user.content, `ALLOWED IDS:\n["one","two"]\n\nGUIDE CATALOG:\n${JSON.stringify(records.map(guideCard))}\n\n`
      + `MANUSCRIPT (references removed):\n---\nTITLE: A Title\n\n${cut.slice(0, 9000)}\n…\n${cut.slice(-2200)}\n---`);
    assert.deepEqual(guideCard(records[0]), {
      id: 'one', name: 'One', description: `${'x'.repeat(219)}…`, manuscriptType: [`${'m'.repeat(39)}…`, 'b', 'c', 'e'],
      studyType: ['Trial'], keywords: ['k0', 'k1', 'k2', 'k3', 'k4', 'k5', 'k6', 'k7'], role: 'secondary',
      domains: [`${'d'.repeat(31)}…`, 'b', 'c', 'e', 'f'], notFor: `${'n'.repeat(219)}…`,
    });
    assert.deepEqual(Object.keys(guideCard(records[1])), ['id', 'name', 'description', 'manuscriptType', 'studyType', 'keywords', 'role', 'domains']);
    assert.equal(guideCard(records[1]).name, 'two');
  });

  test('a text of 9,000 to 11,000 characters sends its first 9,000 and no tail; no title, no title line', async () => {
    for (const length of [9500, 11000]) {
      const ctx = ctxOf('y'.repeat(length), null, { title: '' });
      await match(ctx, [record('one')]);
      const user = ctx.calls[0][1].content;
      assert.ok(user.endsWith(`MANUSCRIPT (references removed):\n---\n${'y'.repeat(9000)}\n---`), String(length));
    }
  });

  test('the reply: ids trimmed, unknown and repeated ones dropped, reasons kept for known ids; any other shape picks nothing', async () => {
    const records = [record('a'), record('b'), record('c')];
    const cases = [
      [{ winner_ids: [' b ', 'a', 'b', 'zzz', '', 7], reasoning_by_id: { ' a ': ' Says cue. ', b: '  ', zzz: 'x', c: 'Not a winner.' } },
        [['b', ''], ['a', 'Says cue.']]],
      [{ winner_ids: 'a', reasoning_by_id: ['a'] }, []],
      [{ winner_ids: { a: true } }, []],
      ['I would pick a and b.', []],
      [null, []],
      [new Error('model server down'), []],
    ];
    for (const [reply, expected] of cases) {
      // The records are tertiary ("other"), so the rule pass adds none of them.
      const others = records.map((r) => ({ ...r, Matching: { ...r.Matching, Role: 'other' } }));
      const got = await match(ctxOf('a cue', reply), others);
      assert.deepEqual(got.map((r) => [r.id, r.matchReason]), expected, JSON.stringify(reply));
    }
  });

  test('a pick stands only through the domain gate and the pick gate', async () => {
    const gateAll = [{ Field: 'full_text', Patterns: ['\\balpha\\b'] }, { Field: 'full_text', Patterns: ['\\bbeta\\b'] }];
    const records = [
      record('plain'),
      record('no-cue', { RequiredAny: [{ Field: 'full_text', Patterns: ['\\babsent\\b'] }] }),
      record('gate-all', { GateAll: gateAll }),
      record('uro', {}, { Description: 'For urology.' }),
      { id: 'bare', Name: 'Bare', Checklist: [{ section: 'S', items: items(1) }] },
    ].map((r) => ({ ...r, Matching: r.Matching && { ...r.Matching, Role: 'other' } }));
    const reply = { winner_ids: ids(records) };
    const picked = async (text, options) => ids(await match(ctxOf(text, reply), records, options)).sort();
    assert.deepEqual(await picked('cue alpha'), ['bare', 'plain']);
    assert.deepEqual(await picked('cue alpha beta urology'), ['bare', 'gate-all', 'plain', 'uro']);
    // Without the RequiredAny gate, only GateAll and the domain gate hold a pick back.
    assert.deepEqual(await picked('alpha', { requireAny: false }), ['bare', 'no-cue', 'plain']);
    // No text: every pick with RequiredAny fails its gate, and the rule pass finds nothing.
    assert.deepEqual(ids(await match(ctxOf('', reply, { title: '' }), records.slice(0, 4))), []);
  });
});

describe('merging, pruning and ordering', () => {
  const primaries = [record('design-a', { Role: 'primary' }), record('design-b', { Role: 'primary' })];

  test('a primary id not among the winners marks none; one among them marks that one', async () => {
    const cases = [
      [{ winner_ids: ['design-a', 'design-b'], primary_id: ' design-b ' }, [['design-a', false], ['design-b', true]]],
      [{ winner_ids: ['design-a'], primary_id: 'design-b' }, [['design-a', false]]],
      [{ winner_ids: ['design-a'], primary_id: 42 }, [['design-a', false]]],
    ];
    for (const [reply, expected] of cases) {
      const got = await match(ctxOf('cue', reply), primaries);
      assert.deepEqual(got.map((r) => [r.id, r.primary]), expected, JSON.stringify(reply));
    }
  });

  test('primary guidelines come only from the model; a failed call leaves the rule pass’s secondaries', async () => {
    const records = [...primaries, record('overlay')];
    const got = await match(ctxOf('cue', new Error('timed out')), records);
    assert.deepEqual(got.map((r) => [r.id, r.matchReason, r.primary]), [['overlay', '', false]]);
  });

  test('overlap keeps the first', async () => {
    const qual = (overlaps) => record('jars-qual', { Role: 'other', ...(overlaps ? { Overlaps: ['srqr'] } : {}) });
    const srqr = (overlaps) => record('srqr', { Role: 'other', ...(overlaps ? { Overlaps: ['jars-qual'] } : {}) });
    const cases = [
      [[qual(true), srqr(true)], ['jars-qual', 'srqr'], 'jars-qual'],
      [[qual(true), srqr(true)], ['srqr', 'jars-qual'], 'srqr'],
      // Either side's list is enough.
      [[qual(true), srqr(false)], ['srqr', 'jars-qual'], 'srqr'],
      [[qual(false), srqr(true)], ['jars-qual', 'srqr'], 'jars-qual'],
    ];
    for (const [records, winners, kept] of cases) {
      assert.deepEqual(ids(await match(ctxOf('cue', { winner_ids: winners }), records)), [kept], winners.join());
    }
  });

  test('a domain-specific statistics guide prunes rank 1', async () => {
    const sampl = record('sampl-like', { Role: 'other' }, { Name: 'Basic statistics' });
    const aha = record('aha-like', { Role: 'other' }, { Name: 'Heart statistics', Description: 'For cardiovascular medicine.' });
    const trial = record('trial-stats', { Role: 'other' }, { Name: 'Trial statistics' });
    const design = record('design', { Role: 'primary' });
    const picked = async (text, winners) => ids(await match(ctxOf(text, { winner_ids: winners }), [sampl, aha, trial, design]));
    // Rank 3 (+120 and 3 × 40) heads the list; ranks 1 and 2 go; a design guide stays.
    assert.deepEqual(await picked('cue in cardiovascular patients', ['design', 'sampl-like', 'trial-stats', 'aha-like']), ['aha-like', 'design']);
    // Without rank 3 nothing is pruned: rank 2 scores above rank 1.
    assert.deepEqual(await picked('cue', ['sampl-like', 'trial-stats', 'aha-like']), ['trial-stats', 'sampl-like']);
  });

  test('eight rule-pass secondaries and no model winners: seven from the rule pass, six kept by the ordering score', async () => {
    const records = [
      record('r0', {}, { items: 100 }), // 100 − 15
      record('r1'), // 90 − 0.45
      record('r2'),
      record('r3', {}, { Name: 'Cancer registry' }), // 70 + 120
      record('r4', {}, { Name: 'Reporting overlay' }), // 60 − 20 − 0.45: past the sixth
      record('r5', {}, { items: 2 }), // 50 − 0.3
      record('r6', {}, { items: 2 }), // 40 − 0.3
      record('r7'), // past the seventh of the rule pass
    ];
    const got = await match(ctxOf('cue in cancer care', { winner_ids: [] }), records);
    assert.deepEqual(ids(got), ['r3', 'r1', 'r0', 'r2', 'r5', 'r6']);
    assert.deepEqual(ids(await match(ctxOf('cue in cancer care', null), records, { max: 0 })), []);
  });

  test('a guideline with Enabled false never comes from the rule pass but can from the model', async () => {
    const records = [record('whole', { Enabled: false }), record('part')];
    assert.deepEqual(ids(await match(ctxOf('cue', null), records)), ['part']);
    assert.deepEqual(ids(await match(ctxOf('cue', { winner_ids: ['whole'] }), records)), ['whole', 'part']);
  });
});

describe('the Matched and Statistics checks', () => {
  const TRIAL = 'A randomised trial of evening light.\n\nWe report mean differences with 95% confidence intervals (p = 0.02).\n\nReferences\n1. Smith.';
  const picks = (winners, primary = '') => (messages) => {
    const prompt = messages.map((m) => m.content).join('\n');
    if (prompt.includes('GUIDE CATALOG')) return { winner_ids: winners, primary_id: primary, reasoning_by_id: { consort: 'A randomised trial.' } };
    const cards = JSON.parse(prompt.slice(prompt.indexOf('[\n')));
    return { items: cards.map((c, i) => ({ item_id: c.item_id, status: i === 0 ? 'no' : 'yes', comment: 'c', evidence: i === 1 ? 'words the manuscript never had' : null })) };
  };

  test('Matched reports matching first, then each section, and returns one primary guideline checked throughout', async () => {
    const updates = [];
    const statuses = [];
    const ctx = ctxOf(TRIAL, picks(['consort', 'sampl'], 'consort'), { title: 'Evening light' });
    const result = await matchedGuidelines.run(ctx, { onUpdate: (u) => updates.push(u), onStatus: (s) => statuses.push(s) });
    assert.deepEqual(updates[0], { guides: [], progress: { matching: true, started: updates[0].progress.started, done: 0, total: 0 } });
    // The model's pick; the rule pass may add secondary guides of this container, never SAMPL.
    const guide = result.guides.find((g) => g.id === 'consort');
    assert.deepEqual([guide.name, guide.primary, guide.matchReason, guide.url], ['CONSORT', true, 'A randomised trial.', 'https://doi.org/10.1136/bmj.c332']);
    assert.ok(result.guides.every((g) => g.id !== 'sampl' && g.primary === (g.id === 'consort')));
    const sections = result.guides.flatMap((g) => g.sections.map((s) => `${g.name} · ${s.section}…`));
    assert.deepEqual(statuses, sections);
    assert.deepEqual(updates[1].progress, { started: updates[0].progress.started, done: 0, total: sections.length });
    assert.equal('progress' in result, false);
    const items = result.guides.flatMap((g) => g.sections.flatMap((s) => s.items));
    assert.ok(result.guides.flatMap((g) => g.sections).every((s) => s.items.length === s.total));
    assert.ok(items.every((i) => i.evidence === ''), 'evidence without a block is kept only when the document holds it');
    assert.deepEqual(matchedGuidelines.summary(result), { text: `${sections.length} not met`, tone: 'warn' });
    const [first] = result.guides;
    assert.equal(matchedGuidelines.issues(result)[0], `${first.name} · ${first.sections[0].section}: ${first.sections[0].items[0].question}`);
    assert.equal(matchedGuidelines.checked(result), `Checked against the guidelines this study fits: ${result.guides.map((g) => g.name).join(', ')}`);
  });

  test('Statistics checks the statistics set; with no match it reports none', async () => {
    const stats = await statisticsGuidelines.run(ctxOf(TRIAL, picks(['sampl', 'consort'])));
    // The model's pick first; the rule pass may add other statistics guides, never a design one.
    assert.equal(stats.guides[0].id, 'sampl');
    assert.ok(stats.guides.every((g) => STATISTICS_SET.includes(g.id) && g.primary === false));
    assert.equal(statisticsGuidelines.checked(stats), `Checked how the statistics are reported: ${stats.guides.map((g) => g.name).join(', ')}`);
    const none = await statisticsGuidelines.run(ctxOf('Nothing measurable here.', picks([])));
    assert.deepEqual(none, { guides: [] });
    assert.deepEqual(statisticsGuidelines.summary(none), { text: 'no matches', tone: 'muted' });
    assert.equal(statisticsGuidelines.checked(none), 'No statistical guideline fits this study');
    assert.equal(matchedGuidelines.checked(none), 'No reporting guideline fits this study');
  });

  test('an abort while matching returns no guidelines; one between sections keeps what was checked', async () => {
    const signal = { aborted: false };
    const matching = ctxOf(TRIAL, (messages) => {
      signal.aborted = true;
      return picks(['consort'])(messages);
    });
    assert.deepEqual(await matchedGuidelines.run(matching, { signal }), { guides: [] });
    const later = { aborted: false };
    const updates = [];
    const result = await matchedGuidelines.run(ctxOf(TRIAL, picks(['consort'])), {
      signal: later,
      onUpdate(u) {
        updates.push(u);
        if (u.progress?.done === 1) later.aborted = true;
      },
    });
    const checked = result.guides.flatMap((g) => g.sections).map((s) => Array.isArray(s.items));
    assert.deepEqual(checked, checked.map((_, i) => i === 0));
    assert.equal('progress' in result, false);
  });
});
