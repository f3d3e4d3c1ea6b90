// The guideline catalogue: every shipped record in the record format, the schema check's
// findings on broken records, the loader, and the shipped rules on short manuscripts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  badPatterns, checkRecord, containerRecords, loadCatalogue, validCatalogue,
} from '../../src/guideline-catalogue.js';
import { domainGate, rule_pass, statisticsRank } from '../../src/guideline-matcher.js';
import CATALOGUE, { GUIDELINES } from '../../src/guidelines-matched.js';

const item = (id, extra = {}) => ({
  item_id: id, item_name: 'Name', item_question: 'Is it there?', item_question_background: 'Why.', item_extraction_instruction: 'How.', item_optional: false, ...extra,
});
const good = () => ({
  id: 'good-one', Name: 'Good', LongName: 'A good record', Description: 'What it is.', Keywords: ['k'], Scope: { Focus: 'f' },
  Matching: { Version: '1.0.0', Enabled: true, Role: 'Primary', RequiredAny: [{ Field: 'title|abstract', Patterns: ['\\bgood\\b'] }], Axis: 'primary_design' },
  references: { primary: { description: 'A paper.', url: 'https://doi.org/10.1/x' } },
  Checklist: [{ section: 'Methods', items: [item('1'), item('2', { section: 'Methods', item_source_quote: '', item_source_verified: false })] }],
});

test('catalogue records validate', () => {
  assert.equal(CATALOGUE, GUIDELINES, 'the default export and its old name are one list');
  assert.ok(CATALOGUE.length > 0);
  for (const record of CATALOGUE) {
    assert.deepEqual(checkRecord(record), [], record.id);
    assert.deepEqual(badPatterns(record), [], record.id);
  }
  assert.equal(new Set(CATALOGUE.map((r) => r.id)).size, CATALOGUE.length, 'ids are unique');
  // Every statistics record ranks as one, and the two containers share no record.
  const statistics = containerRecords(CATALOGUE, { statistics: true });
  assert.ok(statistics.length > 0 && statistics.every((r) => statisticsRank(r) > 0));
  assert.equal(statistics.length + containerRecords(CATALOGUE, { statistics: false }).length, CATALOGUE.length);
});

test('the schema check names what is wrong with a record', () => {
  assert.deepEqual(checkRecord(good()), []);
  const broken = (change) => {
    const record = good();
    change(record);
    return checkRecord(record);
  };
  const cases = [
    [(r) => { r.id = 'Not An Id'; }, 'id must be lower case words joined by hyphens'],
    [(r) => { delete r.Name; }, 'Name missing'],
    [(r) => { r.Keywords = 'one'; }, 'Keywords must be a list of texts'],
    [(r) => { r.Matching.Role = 'main'; }, 'Matching.Role must be "primary" or "secondary"'],
    [(r) => { r.Matching.Enabled = 'no'; }, 'Matching.Enabled must be true or false'],
    [(r) => { r.Matching.RequiredAny = [{ Field: 'title|body', Patterns: ['x'] }]; }, 'Matching.RequiredAny[0].Field must be field names joined by "|"'],
    [(r) => { r.Matching.Negative = [{ Field: 'full_text', Patterns: [] }]; }, 'Matching.Negative[0].Patterns must hold 1 to 40 patterns'],
    [(r) => { r.Matching.StrongPositive = [{ Field: 'full_text', Patterns: Array(41).fill('x') }]; }, 'Matching.StrongPositive[0].Patterns must hold 1 to 40 patterns'],
    [(r) => { r.Matching.GateAll = {}; }, 'Matching.GateAll must be a list of groups'],
    [(r) => { r.Matching.Axis = 'design'; }, 'Matching.Axis must be one of reporting_overlay, discipline_overlay, primary_design, reproducibility_overlay'],
    [(r) => { r.references.primary = { url: 'https://x' }; }, 'references.primary must be {description, url}'],
    [(r) => { r.Checklist = []; }, 'Checklist must be a list of sections'],
    [(r) => { r.Checklist[0].items[1].item_id = '1'; }, 'Checklist[0].items[1].item_id "1" is used twice'],
    [(r) => { r.Checklist[0].items[0].item_optional = 'no'; }, 'Checklist[0].items[0].item_optional must be true or false'],
    [(r) => { delete r.Checklist[0].items[0].item_question; }, 'Checklist[0].items[0].item_question missing'],
    [(r) => { r.Checklist[0].items[1].section = 'Results'; }, 'Checklist[0].items[1].section must be its section\'s name "Methods"'],
    [(r) => { r.Checklist[0].items[1].item_source_verified = 'yes'; }, 'Checklist[0].items[1].item_source_verified must be true or false'],
  ];
  for (const [change, problem] of cases) assert.deepEqual(broken(change), [problem], problem);
  // A record without Matching or references is in the format; a pattern that does not compile is not a format fault.
  assert.deepEqual(broken((r) => { delete r.Matching; delete r.references; }), []);
  const bad = good();
  bad.Matching.RequiredAny[0].Patterns.push('(unclosed');
  assert.deepEqual([checkRecord(bad), badPatterns(bad)], [[], ['(unclosed']]);
});

test('the loader checks the records once: a broken record or a repeated id is left out, the rest frozen', async (t) => {
  const errors = t.mock.method(console, 'error', () => {});
  const kept = validCatalogue([good(), { ...good(), Name: '' }, { ...good(), LongName: 'again' }, { ...good(), id: 'other' }]);
  assert.deepEqual(kept.map((r) => [r.id, r.LongName]), [['good-one', 'A good record'], ['other', 'A good record']]);
  assert.deepEqual(errors.mock.calls.map((c) => c.arguments[0]), [
    'guideline "good-one" left out: Name must be text', 'guideline "good-one" left out: the id "good-one" is used twice',
  ]);
  assert.ok(Object.isFrozen(kept[0].Checklist[0].items[0]));
  const first = await loadCatalogue();
  assert.equal(await loadCatalogue(), first);
  assert.deepEqual(first.map((r) => r.id), CATALOGUE.map((r) => r.id));
});

test('the shipped rules on short manuscripts', () => {
  const cases = [
    ['A randomised controlled trial of a sleep programme', 'Pupils were randomly assigned to two groups.', 'consort'],
    ['Screen time and sleep: a prospective cohort study', 'We followed 2,000 adolescents for three years.', 'strobe'],
    ['Light and sleep: a systematic review and meta-analysis', 'We searched MEDLINE and Embase for included studies.', 'prisma'],
  ];
  for (const [title, abstract, first] of cases) {
    assert.equal(rule_pass(title, abstract, `${title}\n\n${abstract}`, CATALOGUE)[0]?.id, first, title);
  }
  const aha = CATALOGUE.find((r) => r.id === 'aha-statistics');
  assert.equal(statisticsRank(aha), 3);
  assert.equal(statisticsRank(CATALOGUE.find((r) => r.id === 'sampl')), 1);
  assert.equal(domainGate(aha, 'Blood pressure in cardiology outpatients'), true);
  assert.equal(domainGate(aha, 'Working memory in psychology students'), false);
});
