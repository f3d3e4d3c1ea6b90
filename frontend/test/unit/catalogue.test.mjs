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
    assert.ok(record.Checklist.every((s) => s.items.length > 0), `${record.id}: every section has items`);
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
  survey: ['Burnout among rural general practitioners: a national survey', 'We sent an online survey to 1,200 general practitioners; 612 respondents completed the questionnaire.',
    'The questionnaire was piloted with ten doctors. Two reminders were sent; the response rate was 51%, and non-responders were compared with responders by age and region.'],
  robotStudy: ['A social robot as a reading partner for children: a user study', 'Forty children read with a humanoid robot or a tablet in a between-subjects user study.',
    'The robot was controlled by a hidden operator in a Wizard-of-Oz set-up. Participants rated the robot on the Godspeed questionnaire after the session.'],
  robotReplication: ['Trust in a collaborative robot: a replication with a full study appendix', 'We replicated an earlier human-robot interaction study of trust with 60 participants.',
    'The robot platform and its teleoperated behaviours are described step by step in the appendix to support replicability.'],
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
  ['champ', 'cardiology', 'narrative', false], ['rgsr', 'survey', 'trial'], ['rush', 'robotStudy', 'interviews'],
  ['hri-formalised-reporting', 'robotReplication', 'trial'],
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

// The overlays reach a matched list through the rule pass alone, so each case asks the rule pass on
// the record by itself: its own manuscript scores above 0 and passes every gate, the other does not.
// [record, its manuscript as [title, abstract, methods], another (a name of MANUSCRIPTS or its own)]
const OVERLAYS = [
  ['jars-quant', ['Self-compassion and exam anxiety in undergraduates', 'We surveyed 412 undergraduates in a quantitative study of self-compassion and test anxiety.',
    'An a priori power analysis in G*Power set the sample size. Participants completed self-report questionnaires (Cronbach’s alpha = .89) for course credit; the study was preregistered.'], 'cohort'],
  ['jars-rec', ['Racial discrimination and wellbeing among Black and Latino students', 'We examined how experiences of racism relate to psychological wellbeing in 300 college students.',
    'Participants self-identified their race and ethnicity from categories developed with community partners. The first author reflects on her positionality.'],
  ['Statin use and kidney function in older adults', 'We followed 5,000 adults for five years and related statin use to decline in kidney function.',
    'Race and ethnicity were self-reported and entered as covariates with age and sex.']],
  ['jars-replication', ['A registered replication of the ego depletion effect', 'In a direct replication across 12 laboratories we tested whether self-control is depleted by use, in psychology students.',
    'We used the original study’s materials, shared by the original authors. A power analysis based on the original effect size gave 90% power.'],
  ['Genome-wide study of sleep duration', 'We identified 12 loci and tested them in a replication cohort of 20,000 adults.',
    'Genotypes were imputed, and the findings were tested in an independent replication sample of volunteers.']],
  ['jars-single-case', ['Video modelling to teach play skills: a multiple-baseline design', 'Three children with autism were taught play skills in a multiple-baseline design across participants.',
    'Sessions were recorded in the baseline phase and the treatment phase; interobserver agreement was 94%. Visual analysis judged level, trend and stability.'], 'trial'],
  ['legal-data', ['Gender and sentencing in federal courts: evidence from 40,000 court decisions', 'We coded 40,000 court decisions from 94 district courts issued between 2000 and 2020.',
    'Two researchers applied a coding scheme to a random sample; intercoder reliability was high. The data set is available from a public repository.'], 'cohort'],
  ['mdar', ['TRIM28 loss slows growth of lung epithelial cells', 'Knockdown of TRIM28 by siRNA in cultured cell lines reduced proliferation.',
    'A549 cells (RRID:CVCL_0023) were authenticated and tested for mycoplasma. Antibodies against TRIM28 came from one supplier; western blots were repeated in three biological replicates.'], 'economic'],
  ['mera', ['Text message reminders for antenatal visits in rural Kenya', 'Pregnant women received SMS reminders from a mobile health platform, and attendance was compared with usual care.',
    'Messages were sent through an open-source mHealth platform linked with the district health information system; usability was tested with 20 women before launch.'], 'cohort'],
  ['metabolomics', ['Plasma metabolomics of early sepsis', 'Untargeted metabolomics of plasma from 200 patients identified 15 metabolites linked with mortality.',
    'Samples were run by LC-MS; raw data are deposited in MetaboLights and features were extracted with XCMS.'], 'diagnostic'],
  ['mmars', ['Parents’ experience of a sleep programme: a mixed methods study', 'We combined a survey of 250 parents with interviews of 20 in an explanatory sequential design.',
    'The quantitative and qualitative strands were integrated in a joint display to draw meta-inferences.'], 'interviews'],
  ['modeling', ['Vaccination strategies against measles: a mathematical modelling study', 'We built a compartmental model of measles transmission to compare vaccination scenarios.',
    'The SEIR model was calibrated to notification data; parameter values and their sources are listed, and an uncertainty analysis varied each input.'], 'prediction'],
  ['observational-causality-urology', ['Smoking and recurrence after resection of bladder tumours', 'In a retrospective cohort of 900 patients treated in our urology department we estimated the effect of smoking on recurrence.',
    'Confounders were chosen from a causal diagram, and propensity score weighting balanced age, sex and tumour grade.'], 'cohort'],
  ['odd', ['Herd movement and grazing pressure: an agent-based model', 'We describe an agent-based model of cattle herds and pasture, following the ODD protocol.',
    'Agents move in each daily time step on a fixed schedule; grazing patterns emerge from individual decisions. The model was written in NetLogo.'], 'prediction'],
  ['qmars', ['Living with chronic pain: a qualitative meta-synthesis', 'We synthesised 34 primary qualitative studies of adults’ experience of chronic pain using meta-ethnography.',
    'Two reviewers appraised methodological integrity with CASP and translated concepts across studies into third-order constructs.'], 'review'],
  ['streams', ['Soil microbiome shifts after wildfire', 'We sequenced the 16S rRNA gene in 120 soil samples from burned and unburned plots.',
    'DNA was extracted with a commercial extraction kit alongside negative controls; reads were processed with DADA2 into ASVs and deposited in the SRA.'], 'animal'],
  ['stress', ['Reducing waiting times in an emergency department: a discrete-event simulation', 'We built a discrete-event simulation of patient flow to test staffing scenarios.',
    'After a warm-up period of 30 days the model ran 100 replications; queues for triage and beds were compared under each scenario. It was written in SimPy.'], 'economic'],
  ['tidier', ['A group exercise programme to prevent falls in older adults', 'We describe the exercise programme offered to 120 adults living at home and its effect on falls.',
    'The intervention consisted of twice-weekly 60-minute group sessions for 12 weeks, delivered by trained physiotherapists in community halls. Exercises were tailored to each person, and fidelity was checked by observing one session in ten.'], 'cohort'],
  ['acm-subjects', ['A voice assistant for older adults: a user study', 'Twenty-four participants used our prototype interface at home for two weeks.',
    'The study was approved by the university institutional review board and all participants gave informed consent.'],
  ['A faster index for string search', 'We present a compressed suffix index and benchmark it on genomic data.', 'Query times were measured on five data sets against three baselines.']],
  ['cee', ['Effects of hedgerow removal on farmland biodiversity: a systematic review', 'We systematically reviewed studies of hedgerow removal and the species richness of birds and insects.',
    'Searches covered bibliographic databases and grey literature in four languages; included studies were critically appraised following CEE guidance.'], 'review'],
  ['cert', ['A twelve-week home exercise programme for knee osteoarthritis', 'Adults with knee pain followed a progressive strength training programme supervised by a physiotherapist.',
    'Participants did three sets of 10 repetitions, three times a week; the load progressed when all sets were completed, and adherence was recorded in diaries.'],
  ['Exercise therapy for chronic low back pain: a systematic review and meta-analysis', 'We pooled 40 trials of exercise therapy.', 'Two reviewers extracted data.']],
  ['dart', ['Local newspapers and turnout in municipal elections', 'Using data on 3,000 towns, we estimate the effect of newspaper closures on voter turnout.',
    'Replication data and code are available on the Harvard Dataverse.'],
  ['Populist rhetoric in parliament', 'We read the speeches of 40 members of parliament.', 'Speeches were coded by two readers.']],
  ['experiments', ['Does a fact-check change minds? A survey experiment', 'In a preregistered survey experiment, 2,400 respondents were randomly assigned to read a fact-check or a control article about a political claim.',
    'Treatment effects on belief in the claim were estimated by regression; attrition was below 2% in both groups.'], 'trial'],
  ['gmd', ['ICEFLOW v2.1: a new ice sheet model for glacial cycles', 'We describe version 2.1 of an ice sheet model and evaluate it against observed ice thickness.',
    'The source code is archived on Zenodo, with its DOI in the code availability section. Model evaluation uses a 20 km grid resolution after a 10,000-year spin-up.'],
  ['An agent-based model of commuting', 'We simulate 10,000 commuters with an agent-based model.', 'The source code is archived on Zenodo.']],
  ['guided', ['Developing an intervention to support parents of premature babies: a co-design study', 'We describe the development of a peer support intervention with parents and nurses.',
    'Stakeholders took part in three iterative workshops; the programme theory and a logic model guided each iteration.'], 'trial'],
  ['icmje', ['Early mobilisation after hip fracture: a randomised controlled trial', 'Patients were randomly assigned to mobilisation within 24 hours or usual care.',
    'Trial registration: ClinicalTrials.gov NCT01234567. Competing interests were declared on the ICMJE disclosure form.'], 'trial'],
  ['jars-experimental', ['Mortality salience and charitable giving', 'Undergraduates were randomly assigned to a mortality salience or a control condition.',
    'A manipulation check confirmed the manipulation; the order of measures was counterbalanced, and participants were debriefed.'],
  ['Internet CBT for insomnia: a randomised controlled trial', 'Adults were randomly assigned to the treatment group or a waiting-list control group.',
    'Psychotherapy was delivered online. Trial registration: NCT01234567.']],
  ['jars-longitudinal', ['Loneliness and well-being across adolescence: a longitudinal study', 'We surveyed 900 adolescents in four waves, one year apart.',
    'Attrition was 18% by the last wave; missing data were handled with full information maximum likelihood, and cross-lagged panel models related loneliness to well-being.'], 'cohort'],
  ['jars-observational', ['Perfectionism and procrastination in university students', 'In a cross-sectional survey of 350 undergraduates, perfectionism was positively associated with procrastination.',
    'Participants completed self-report questionnaires; correlations and regressions adjusted for covariates.'],
  ['Priming and reaction times', 'Undergraduates were randomly assigned to a priming or a control condition.', 'Reaction times were associated with anxiety scores.']],
  ['jars-qual', ['Therapists’ experiences of ruptures in psychotherapy: a qualitative study', 'We interviewed 15 psychotherapists in semi-structured interviews and used thematic analysis.',
    'Two coders developed the themes; reflexivity memos and saturation were documented.'], 'interviews'],
];

const parts = (m) => (typeof m === 'string' ? MANUSCRIPTS[m] : m);
const picks = (m, records) => {
  const [title, abstract] = parts(m);
  return rule_pass(title, abstract, parts(m).join('\n\n'), records).map((r) => r.id);
};
const MATCHED = containerRecords(CATALOGUE, { statistics: false });

test('each overlay passes its rules on its own manuscript and not on the other', () => {
  for (const [id, own, other] of OVERLAYS) {
    assert.equal(byId.get(id)?.Matching.Role, 'secondary', id);
    assert.deepEqual(picks(own, [byId.get(id)]), [id], `${id} on its manuscript`);
    assert.deepEqual(picks(other, [byId.get(id)]), [], `${id} on ${typeof other === 'string' ? other : other[0]}`);
  }
});

test('design overlays in the Matched container: replication, intervention, and simulation only for simulation models', () => {
  const own = (id) => OVERLAYS.find((row) => row[0] === id)[1];
  assert.ok(picks(own('jars-replication'), MATCHED).includes('jars-replication'));
  assert.ok(picks(own('tidier'), MATCHED).includes('tidier'));
  assert.ok(picks(own('odd'), MATCHED).includes('odd'));
  assert.ok(picks(own('modeling'), MATCHED).includes('modeling'));
  // A regression, prediction or animal "model" is not a simulation.
  for (const name of ['prediction', 'animal', 'cardiology', 'economic', 'mlScience']) {
    const found = picks(name, MATCHED).filter((id) => id === 'odd' || id === 'modeling');
    assert.deepEqual(found, [], name);
  }
});

// Two manuscripts of a few paragraphs for the matcher on the whole catalogue, with the model down.
const LONGER = {
  cardiologyTrial: ['Spironolactone in heart failure with preserved ejection fraction: a randomised controlled trial',
    'Patients from 20 cardiology clinics were randomly assigned to spironolactone or placebo. The primary outcome, admission to hospital for heart failure, occurred less often with spironolactone (hazard ratio 0.82, 95% CI 0.69 to 0.98; p = 0.03).',
    'A computer generated the allocation sequence in blocks of six, concealed by a central web service. Cox regression models compared the groups by intention to treat, and the proportional hazards assumption was checked with Schoenfeld residuals.\n\nSerum potassium above 5.5 mmol/L was more common with spironolactone (12% against 5%).'],
  psychologyExperiment: ['Does a growth mindset text message raise exam scores? A preregistered direct replication',
    'We repeated a growth mindset experiment in 600 undergraduates of a psychology course. Students were assigned at random to receive the intervention or control messages; exam scores did not differ, t(598) = 0.84, p = .40, d = 0.07, 95% CI −0.09 to 0.23.',
    'The original authors shared their materials, and a power analysis based on the original effect size gave 95% power. The study was preregistered on the Open Science Framework.\n\nThe intervention consisted of six weekly text messages delivered by the course tutors, each linking to a two-minute reading; delivery logs confirmed that 97% of the messages were received.\n\nThe statistical analysis used Welch t-tests, and a Bayesian analysis gave a Bayes factor of 0.12 in favour of the null hypothesis with a default prior.'],
};

async function matchedWithoutModel([title, abstract, body]) {
  const ctx = { docText: [title, abstract, body].join('\n\n'), counts: { title, abstractText: abstract }, llm: { chatComplete: async () => { throw new Error('no model'); } } };
  return (await match(ctx, CATALOGUE)).map((r) => r.id);
}

test('on the whole catalogue: a cardiology trial keeps AHA and drops SAMPL; eight matching secondaries keep six', async () => {
  const trial = LONGER.cardiologyTrial;
  assert.ok(['aha-statistics', 'sampl'].every((id) => picks(trial, CATALOGUE).includes(id)));
  const kept = await matchedWithoutModel(trial);
  assert.ok(kept.includes('aha-statistics') && !kept.includes('sampl'), kept.join());

  const experiment = LONGER.psychologyExperiment;
  const fitting = CATALOGUE.filter((r) => r.Matching.Role === 'secondary' && picks(experiment, [r]).length === 1);
  assert.ok(fitting.length >= 8, fitting.map((r) => r.id).join());
  const ruled = picks(experiment, CATALOGUE);
  assert.equal(ruled.length, 7);
  const final = await matchedWithoutModel(experiment);
  assert.equal(final.length, 6);
  assert.ok(final.every((id) => ruled.includes(id)), final.join());
  // The general statistics guides gain most in the ordering and lead the list.
  const ranks = final.map((id) => statisticsRank(byId.get(id)));
  assert.deepEqual(ranks, [...ranks].sort((a, b) => b - a), final.join());
  assert.ok(ranks[0] > 0);
});

// The catalogue's row order, which is also the rule pass's tie-break.
const CATALOGUE_ORDER = `acm-subjects agree aha-statistics apa-statistics arrive asa-p-values barg care cee cert champ cheers consort dart
  experiments gather gmd guided icmje jars-advanced-quantitative jars-experimental jars-longitudinal jars-observational jars-qual jars-quant
  jars-rec jars-replication jars-single-case legal-data mdar mera metabolomics mmars modeling observational-causality-urology odd prisma qmars
  qtd reforms rgsr rob2-individual sampl sanra squire srqr stard statistics-urology statistics-urology-design statistics-urology-estimates
  statistics-urology-inference statistics-urology-interpretation statistics-urology-multivariable streams stress strobe ten-spiders tidier
  tripod-ai tsbs rush hri-formalised-reporting`.split(/\s+/);

test('the records come in catalogue order', () => {
  const ids = CATALOGUE.map((r) => r.id);
  assert.deepEqual(ids.filter((id) => !CATALOGUE_ORDER.includes(id)), []);
  assert.deepEqual(ids, CATALOGUE_ORDER.filter((id) => ids.includes(id)));
});

test('a qualitative psychology study the model matches to both JARS-Qual and SRQR keeps only the first', async () => {
  const [title, abstract, methods] = OVERLAYS.find(([id]) => id === 'jars-qual')[1];
  const container = containerRecords(CATALOGUE, { statistics: false });
  const matched = async (reply) => {
    const ctx = { docText: [title, abstract, methods].join('\n\n'), counts: { title, abstractText: abstract }, llm: { chatComplete: async () => reply } };
    return (await match(ctx, container)).map((r) => r.id);
  };
  const both = await matched({ winner_ids: ['jars-qual', 'srqr'] });
  assert.ok(both.includes('jars-qual') && !both.includes('srqr'), both.join());
  // SRQR named by the model comes before JARS-Qual from the rule pass.
  const first = await matched({ winner_ids: ['srqr'], primary_id: 'srqr' });
  assert.ok(first.includes('srqr') && !first.includes('jars-qual'), first.join());
});
