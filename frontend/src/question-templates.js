// The journal-informed reviewer question sets a new set can start from: each question is a
// labelled prompt, copied into the reader's set as its section and question.
const ORIGINALITY = ['Contribution and originality', 'What does this study add to existing research, and how well are its originality claims supported?'];

const template = (id, name, prompts) => ({
  id, name, questions: prompts.map(([label, prompt]) => ({ label, prompt })),
});

export const QUESTION_TEMPLATES = [
  template('apa-quantitative-psychology-v2', 'APA Journals–informed quantitative psychology reviewer form', [
    ['Contribution', 'Does the manuscript make a meaningful and sufficiently significant contribution?'],
    ['Design and analysis', 'Are the research design and analyses appropriate for the research questions and data?'],
    ['Data adequacy', 'Are the sample, measurements, and available data adequate for the claims?'],
    ['Interpretation', 'Do the conclusions and implications follow from the reported results?'],
    ['Literature coverage', 'Is the relevant literature represented fairly and adequately?'],
    ['Clarity', 'Is the manuscript clear, coherent, and written at an appropriate scholarly level?'],
    ['Tables and figures', 'Do the tables and figures contribute useful, interpretable evidence?'],
    ORIGINALITY,
  ]),
  template('bmj-open-health-research-v2', 'BMJ Open–informed health research reviewer form', [
    ['Scientific credibility', 'Is the study scientifically credible and are its main claims supported?'],
    ['Methodology', 'Are the design and methods appropriate and described in enough detail?'],
    ['Statistics', 'Are the statistical analyses appropriate, transparent, and interpreted correctly?'],
    ['References', 'Are the references relevant, balanced, and adequate for the research context?'],
    ['Results and visuals', 'Are the results, tables, and figures presented clearly and consistently?'],
    ['Writing and clarity', 'Is the manuscript sufficiently clear and intelligible for its intended readership?'],
    ['Ethics and integrity', 'Are research ethics, publication ethics, and relevant reporting requirements adequately addressed?'],
    ORIGINALITY,
  ]),
  template('plos-one-research-v2', 'PLOS ONE–informed multidisciplinary reviewer form', [
    ['Research contribution', 'Does the manuscript report an identifiable piece of original research?'],
    ['Technical standard', 'Are the experiments, methods, statistics, and other analyses technically sound?'],
    ['Replicability', 'Are the methods described in enough detail to understand and, where appropriate, replicate the work?'],
    ['Supported conclusions', 'Are the conclusions supported by the reported data and analyses?'],
    ['Literature context', 'Are the claims placed fairly in the context of relevant previous research?'],
    ['Clarity', 'Is the article intelligible, coherent, and presented clearly?'],
    ['Ethics and reporting', 'Does the research meet applicable ethical, integrity, reporting, and data-availability expectations?'],
    ORIGINALITY,
  ]),
];

// "APA Journals–informed …" → "APA".
export const shortName = (name) => String(name ?? '').replace(/–informed .*$/s, '').replace(/ Journals$/, '');

// The set a template offers: a copy without an id, for the reader to make their own.
export const templateCopy = (t) => ({
  name: `${shortName(t.name)}-informed questions`,
  description: '',
  items: t.questions.map((q) => ({ section: q.label, question: q.prompt })),
});
