// The guideline catalogue: every shipped record in the record format, the schema check's
// findings on broken records, the loader, and the shipped rules on short manuscripts.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import {
  badPatterns, checkRecord, containerRecords, loadCatalogue, validCatalogue,
} from '../../src/guideline-catalogue.js';
import { domainGate, match, rule_pass, statisticsRank } from '../../src/guideline-matcher.js';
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

// Short manuscripts, one per design: [title, abstract, methods].
const MANUSCRIPTS = {
  trial: ['Nurse visits after discharge: a randomised controlled trial', 'Adults leaving hospital were randomly assigned to nurse visits or usual care.',
    'A computer generated the allocation sequence in blocks of four. The primary outcome was readmission within 90 days.'],
  cohort: ['Screen time and sleep in adolescents: a prospective cohort study', 'We followed 2,000 pupils for three years and related screen time to sleep.',
    'Pupils from 40 schools were recruited in 2018 and followed up every year. Exposure was self-reported screen time.'],
  review: ['Evening light and sleep: a systematic review and meta-analysis', 'We searched MEDLINE and Embase up to 2023 and pooled 31 included studies.',
    'Two reviewers screened records and extracted data; risk of bias was assessed for each included study.'],
  diagnostic: ['Point-of-care ultrasound for appendicitis: a diagnostic accuracy study', 'We estimated sensitivity and specificity against surgical findings as the reference standard.',
    'Consecutive children with abdominal pain had the index test before the reference standard, read by blinded assessors.'],
  prediction: ['A machine learning model to predict the risk of sepsis in emergency admissions', 'We developed and externally validated a prediction model using gradient boosting.',
    'Predictors were taken from the first hour of admission. Discrimination and calibration were assessed in a second hospital.'],
  caseReport: ['Recurrent fever after a tick bite: a case report', 'We report a 54-year-old woman with three episodes of fever after a tick bite.',
    'The patient presented to our clinic in May. Serology was positive and she recovered after doxycycline. She gave consent for publication.'],
  animal: ['Evening light delays activity onset in mice', 'Adult C57BL/6 mice were exposed to dim or bright light for two weeks.',
    'Mice were housed in groups of four with food and water ad libitum; all procedures were approved by the animal ethics committee.'],
  interviews: ['How nurses experience night shifts: a qualitative study', 'We held semi-structured interviews with 24 nurses and used thematic analysis.',
    'Participants were sampled purposively until no new themes emerged. Interviews were transcribed and coded by two researchers.'],
  economic: ['Cost-effectiveness of home dialysis compared with hospital dialysis', 'A Markov model estimated costs and quality-adjusted life years over a lifetime horizon.',
    'Costs were taken from a health system perspective and discounted at 3.5% a year; the incremental cost-effectiveness ratio was computed.'],
  improvement: ['Reducing falls on a medical ward: a quality improvement project', 'Three plan-do-study-act cycles introduced hourly rounding and bed alarms.',
    'Falls per 1,000 bed days were tracked on run charts for twelve months.'],
  guideline: ['Management of adult asthma: a clinical practice guideline', 'The guideline panel issued 14 recommendations using GRADE.',
    'The panel searched for systematic reviews and rated the certainty of the evidence for each question.'],
  narrative: ['Circadian light exposure in modern life: a narrative review', 'This review summarises what is known about light at night and health.',
    'We discuss the literature on melatonin, sleep timing and metabolism.'],
  burden: ['Global, regional and national estimates of the burden of disease from air pollution', 'We estimated deaths and disability-adjusted life years for 204 countries.',
    'Data sources included surveys, registries and satellite measurements combined in a Bayesian model with uncertainty intervals.'],
  mlScience: ['Predicting civil conflict with machine learning', 'We trained random forests on country-year data and compared them with logistic regression.',
    'The data were split in time into a training set and a test set; hyperparameters were tuned by cross-validation on the training set only.'],
  psychology: ['Working memory training in students', 'Students completed a working memory task; scores improved, t(38) = 2.10, p = .04, Cohen’s d = 0.45.',
    'The statistical analysis used paired t-tests with 95% confidence intervals.'],
  cardiology: ['Blood pressure after discharge in heart failure', 'We followed 300 patients of cardiology clinics; systolic pressure fell by 8 mmHg (95% CI 4 to 12).',
    'Linear regression models adjusted for age and sex.'],
};

const byId = new Map(CATALOGUE.map((r) => [r.id, r]));
const manuscript = (name) => MANUSCRIPTS[name].join('\n\n');

// Whether a model's pick of the record stands on the manuscript.
async function gateLets(id, name) {
  const [title, abstract] = MANUSCRIPTS[name];
  const ctx = { docText: manuscript(name), counts: { title, abstractText: abstract }, llm: { chatComplete: async () => ({ winner_ids: [id] }) } };
  return (await match(ctx, [byId.get(id)])).some((r) => r.id === id);
}

// [record, its own manuscript (it tops the rule pass there, unless false), one of another design its gate refuses]
const DESIGNS = [
  ['consort', 'trial', 'cohort'], ['strobe', 'cohort', 'trial'], ['prisma', 'review', 'trial'], ['stard', 'diagnostic', 'cohort'],
  ['tripod-ai', 'prediction', 'interviews'], ['care', 'caseReport', 'review'], ['arrive', 'animal', 'trial'], ['srqr', 'interviews', 'trial'],
  ['cheers', 'economic', 'trial'], ['squire', 'improvement', 'trial'], ['agree', 'guideline', 'cohort'], ['sanra', 'narrative', 'trial'],
  ['gather', 'burden', 'trial'], ['reforms', 'mlScience', 'caseReport'], ['rob2-individual', 'trial', 'cohort', false],
  ['champ', 'cardiology', 'narrative', false],
];

test('each design guideline takes its own manuscript and its gate refuses one of another design', async () => {
  for (const [id, own, other, tops = true] of DESIGNS) {
    const [title, abstract] = MANUSCRIPTS[own];
    if (tops) assert.equal(rule_pass(title, abstract, manuscript(own), CATALOGUE)[0]?.id, id, `${id} tops the rule pass on the ${own} manuscript`);
    assert.equal(await gateLets(id, own), true, `${id} on the ${own} manuscript`);
    assert.equal(await gateLets(id, other), false, `${id} refuses the ${other} manuscript`);
  }
});

test('the statistics guides: AHA through the domain gate only in cardiology, ranked above SAMPL', async () => {
  const aha = byId.get('aha-statistics');
  assert.deepEqual(['cardiology', 'psychology'].map((name) => domainGate(aha, manuscript(name))), [true, false]);
  assert.deepEqual([statisticsRank(aha), statisticsRank(byId.get('sampl'))], [3, 1]);
  assert.equal(await gateLets('apa-statistics', 'psychology'), true);
  // The whole urology guide never comes from the rules; its parts do, in urology only.
  const urology = 'Prostate cancer after surgery: PSA was lower (p = 0.03; 95% CI 0.1 to 0.9) in the urology clinic.';
  const picked = rule_pass('', '', urology, CATALOGUE).map((r) => r.id);
  assert.ok(picked.includes('statistics-urology-design') && !picked.includes('statistics-urology'), picked.join());
  assert.ok(!rule_pass('', '', manuscript('psychology'), CATALOGUE).some((r) => r.id.startsWith('statistics-urology')));
});
