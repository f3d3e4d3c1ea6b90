// Every check, tile, place and tool of the front end, as plugin records in the order the host
// draws them and Customize lists them.
import { essentialGuidelines } from './essential-guidelines.js';
import { matchedGuidelines, statisticsGuidelines } from './matched-guidelines.js';
import { typesetting } from './typesetting.js';

const TILES = [
  ['authors', 'Authors', 'Each author, looked up online',
    'How many authors the title page lists, each looked up in OpenAlex, ORCID and Semantic Scholar to see that a researcher of the name exists, and any ORCID iD the manuscript prints checked — only the names and those iDs are sent.'],
  ['affiliations', 'Affiliations', 'Each institution, matched in ROR',
    'The affiliations, and which authors each one belongs to, each matched in the Research Organization Registry (ROR) — only the affiliation as printed is sent.'],
  ['abstract', 'Abstract', 'Words against the usual limit', 'The abstract’s words, against the usual limit.'],
  ['body', 'Article', 'Main-text words against the limit',
    'The main text’s words — without references, tables, captions and front matter — against the usual limit.'],
  ['references', 'References', 'Citations, and each reference looked up',
    'The reference list and its citations in the text — what is never cited, citations with no entry — and each reference checked in Crossref and OpenAlex (does it exist, is it retracted); only the reference as printed is sent.'],
  ['keywords', 'Keywords', 'Keywords, with suggestions',
    'The keywords the manuscript lists, against the usual limit; whether each adds a term beyond the title; and keywords the AI model on this computer suggests from the title and abstract.'],
  ['tables', 'Tables', 'Each table and where it is mentioned', 'Each table, and where the text mentions it, against the usual limit.'],
  ['figures', 'Figures', 'Each figure and where it is mentioned', 'Each figure, and where the text mentions it, against the usual limit.'],
];

const TILE_PLUGIN_IDS = TILES.map(([key]) => `tile-${key}`);

const tilePlugins = TILES.map(([key, label, tagline, description]) => ({
  id: `tile-${key}`, label, facet: 'Article counts', kind: 'feature', tagline, description,
}));

const lookup = (fields) => ({ facet: 'Article counts', kind: 'lookup', withParent: true, ...fields });

const guidelineCheck = (check, tagline) => ({ ...check, facet: 'Guidelines', default: true, tagline });

// The host takes the Counts region out of the page whenever it redraws, so it is found once.
let counts = null;
const countsRegion = () => {
  counts ??= document.getElementById('counts');
  return counts;
};

export const pluginRegistry = [
  {
    id: 'counts', label: 'Article counts', facet: 'Article counts', kind: 'feature', hidden: true,
    anyOf: TILE_PLUGIN_IDS, bare: true, lede: 'Open a tile to see exactly what was found.',
    description: 'The count tiles of the manuscript.',
    mount: () => countsRegion(),
  },
  ...tilePlugins,
  lookup({
    id: 'openalex-authors', label: 'OpenAlex, ORCID & Semantic Scholar', parent: 'tile-authors', under: 'Authors', autoRun: true,
    description: 'Finds a researcher of each author’s name: by the ORCID iD the manuscript prints, when it prints one; else in OpenAlex, then in the ORCID registry and Semantic Scholar for a name OpenAlex does not place. Matched by name, and among namesakes by the manuscript’s affiliation (which is not sent).',
    sends: 'the author names and the ORCID iDs the manuscript prints (nothing else) to OpenAlex, ORCID and Semantic Scholar.',
    shares: [
      ['Sent', 'Each author’s name as the title page prints it, and any ORCID iD the manuscript prints for them.'],
      ['To', 'OpenAlex, for every name; the ORCID registry, for a printed iD and for a name OpenAlex does not place at its institution; Semantic Scholar, for a name neither finds.'],
      ['Stays on this computer', 'The manuscript’s text, title, abstract and findings, and the affiliations, which only tell namesakes apart here.'],
      ['When', 'By itself after each analysis, while the Authors tile is included.'],
    ],
  }),
  lookup({
    id: 'ror-affiliations', label: 'Research Organization Registry', parent: 'tile-affiliations', under: 'Affiliations',
    description: 'Finds each affiliation’s institution in ROR — its registered names and place — and whether one of those names appears in the affiliation as printed.',
    sends: 'each affiliation as the title page prints it (nothing else) to ROR.',
    shares: [
      ['Sent', 'Each affiliation as the title page prints it.'],
      ['To', 'The Research Organization Registry (ROR), the open registry of research institutions.'],
      ['Stays on this computer', 'The manuscript’s text, title, abstract and findings, and the authors’ names.'],
      ['When', 'By itself after each analysis, while the Affiliations tile is included.'],
    ],
  }),
  lookup({
    id: 'registry-references', label: 'Crossref & OpenAlex', parent: 'tile-references', under: 'References',
    description: 'Confirms each reference exists, compares its title, authors and year with the registry record, and flags retracted papers.',
    sends: 'each reference as the list prints it (or only its DOI) to Crossref and OpenAlex.',
    shares: [
      ['Sent', 'Each entry of the reference list as it is printed, or only its DOI when it prints one.'],
      ['To', 'Crossref and OpenAlex, the open registries of scholarly works.'],
      ['Stays on this computer', 'The manuscript’s text, title, abstract and findings, and the authors’ names.'],
      ['When', 'By itself after each analysis, one reference at a time, while the References tile is included.'],
    ],
  }),
  essentialGuidelines,
  guidelineCheck(matchedGuidelines, 'The guidelines its design calls for'),
  guidelineCheck(statisticsGuidelines, 'How its statistics are reported'),
  typesetting,
  {
    id: 'formatted-article', label: 'Format', facet: 'Reading', kind: 'feature', always: true,
    tagline: 'The manuscript set as an article',
    description: 'The manuscript set as a journal article — headings, figures and tables in place, captions where they belong — with Format over the manuscript to switch between it and the original PDF. Formatting applied, in Format’s card, lists what was set and what is left for the author.',
  },
  {
    id: 'journal-styles', label: 'Journal styles', facet: 'Reading', kind: 'tab', tab: 'styles', default: false,
    tagline: 'The manuscript in a journal’s style',
    description: 'The formatted manuscript in the look of APA, AMA, Vancouver, IEEE, Nature or Chicago — the page, and the citations and reference list wherever a style can set them with certainty; the rest, and the author’s words, stay as written. Its place, in More, shows each style with an example from the manuscript, says what was restyled, and lists the entries left as printed. The first style chosen for a manuscript has its reference list read by the AI model on this computer, once; nothing leaves the computer.',
  },
  {
    id: 'toc', label: 'Table of contents', facet: 'Reading', kind: 'feature',
    tagline: 'Sections, figures and tables, to jump to',
    description: 'Generate a navigable table of contents (sections, figures, tables) during analysis.',
  },
  {
    id: 'numbers', label: 'Number consistency', facet: 'Research', kind: 'tab', tab: 'numbers',
    tagline: 'Numbers that contradict each other',
    description: 'The manuscript’s numbers checked against themselves: each interval against its estimate, each percentage against its fraction, each test statistic against the p-value beside it, the arms against the number randomized, the abstract against the body — and counts of one thing that disagree across sections, judged by the AI model on this computer. Each finding comes with its calculation, in the Number consistency place under More.',
  },
  {
    id: 'similar-publications', label: 'Similar publications', facet: 'Research', kind: 'tab', tab: 'similar',
    tagline: 'Related published work',
    description: 'Published work like this manuscript, found in OpenAlex, Semantic Scholar and PubMed, each with its abstract and a link — and kept in view when the AI review is written, for what the manuscript adds.',
    sends: 'a few search phrases made from the title and abstract (nothing else) to OpenAlex, Semantic Scholar and PubMed.',
    shares: [
      ['Sent', 'A few search phrases (for example “brief meditation”, “anxiety”) that the AI model on this computer makes from the title and abstract, in the manuscript’s own words — a phrase whose words are not in them is not sent.'],
      ['To', 'OpenAlex and Semantic Scholar; PubMed too when the manuscript is biomedical or health research.'],
      ['Stays on this computer', 'The title and abstract themselves, the manuscript’s text, its authors and its findings.'],
      ['When', 'When you open Similar, or when the AI review is written.'],
    ],
  },
  {
    id: 'chat', label: 'Chat', facet: 'Your review', kind: 'tab', tab: 'chat', tagline: 'Ask about the manuscript',
    description: 'Ask questions about the manuscript; answers are grounded in its text with verbatim quotes.',
  },
  {
    id: 'comments', label: 'Comment', facet: 'Your review', kind: 'tab', tab: 'comment', tagline: 'Notes and bookmarks',
    description: 'Your notes on the manuscript and the passages you bookmark, each with a comment and tags; they go into the Comments report.',
  },
  {
    id: 'questions', label: 'Questions', facet: 'Your review', kind: 'tab', tab: 'questions', tagline: 'Your own review questions',
    description: 'Sets of review questions — your own, or a copy of a journal’s reviewer form to make your own — answered by you for each manuscript, or checked against it by the AI model on this computer; the answers go into the Comments report and the AI review.',
  },
  {
    id: 'ai-review', label: 'AI review', facet: 'Your review', kind: 'tab', tab: 'review',
    tagline: 'A reviewer’s reading, to help you prepare',
    description: 'A reviewer’s reading of the manuscript — an overall assessment, its strengths, major and minor comments, each resting on a quoted passage — written by the AI model on this computer when you ask, from the manuscript and what the other places found and you wrote. A second pair of eyes, not a replacement for review by a human expert.',
  },
  {
    id: 'feedback-report', label: 'Reports', facet: 'Your review', kind: 'feature',
    tagline: 'Reports to print, email or download',
    description: 'The article overview, guidelines, AI review and comments reports; each to copy, print, email or download.',
  },
];
