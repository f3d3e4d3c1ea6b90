// The mock core's registry answers: author look-ups, the online services and their keys,
// affiliation matches and reference checks, in the shapes of the real commands. The people,
// institutions and works in them are invented.
import { institutionPart } from './tile-people.js';

const OPENALEX = 'https://openalex.org/A50';
const HOUR_S = 3600;
const SERVICES = ['openalex', 'semanticScholar'];

const profile = (n, name, fields = {}) => ({
  id: `${OPENALEX}${String(n).padStart(8, '0')}`, display_name: name, registry: 'openalex', works: 20 + n * 7, citations: 100 + n * 41, ...fields,
});

// The answers by position of the names sent without a printed iD, so each author state shows up.
const AUTHOR_SAMPLES = [
  (name) => ({ ...profile(1, name, { institution: 'Northmere University' }), match: 'institution', asked: { openalex: 'institution' } }),
  (name) => ({ ...profile(2, name), match: 'name', asked: { openalex: 'name' } }),
  () => ({ none: true, asked: { openalex: 'none', orcid: 'none', semanticscholar: 'none' } }),
  () => ({ ambiguous: true, candidates: 4, registry: 'openalex', asked: { openalex: 'shared' } }),
  (name) => ({
    id: 'https://orcid.org/0000-0002-1825-0097', display_name: name, registry: 'orcid', institution: 'Harlow Institute of Health',
    match: 'institution', asked: { openalex: 'none', orcid: 'institution' },
  }),
  (name) => ({
    id: 'https://www.semanticscholar.org/author/2100000001', display_name: name, registry: 'semanticscholar', works: 12,
    match: 'name', asked: { openalex: 'none', orcid: 'none', semanticscholar: 'name' },
  }),
];
const laterSample = (name, n) => ({ ...profile(10 + n, name, { institution: 'Northmere University' }), match: 'institution', asked: { openalex: 'institution' } });

export function mockAuthorAnswers({ names = [], orcids = [] } = {}, { failing = false } = {}) {
  let unprinted = 0;
  return (Array.isArray(names) ? names : []).map((raw, i) => {
    const name = String(raw ?? '');
    if (failing) {
      return { error: 'OpenAlex could not be reached', rateLimited: false, asked: { openalex: 'error', orcid: 'error', semanticscholar: 'error' } };
    }
    const orcid = Array.isArray(orcids) && typeof orcids[i] === 'string' && orcids[i] ? orcids[i] : null;
    if (orcid) {
      return {
        ...profile(30 + i, name, { orcid }), match: 'orcid', asked: { openalex: 'orcid' },
        printed: { orcid, status: 'confirmed', name },
      };
    }
    const k = unprinted;
    unprinted += 1;
    return k < AUTHOR_SAMPLES.length ? AUTHOR_SAMPLES[k](name) : laterSample(name, k);
  });
}

const rorId = (n) => `https://ror.org/0${String(n).padStart(2, '0')}abcd12`;

export function mockAffiliationAnswers({ affiliations = [] } = {}, { failing = false } = {}) {
  return (Array.isArray(affiliations) ? affiliations : []).map((text, i) => {
    if (failing) return { status: 'error', error: 'ROR could not be reached', rateLimited: false };
    const name = institutionPart(text);
    if (i === 2) return { status: 'unmatched', suggestions: [{ id: rorId(90), name: `${name || 'Institute'} Foundation` }] };
    const second = i === 1;
    return {
      status: 'matched', id: rorId(i + 1), name, names: second ? [name, `${name} (former name)`] : [name],
      namePresent: !second, location: ['Northmere', 'United Kingdom'],
    };
  });
}

// The keys the mock holds for the page's life, and the allowance it reports spent.
export function createMockServices({ spent = false, now = () => Date.now() } = {}) {
  const keys = { openalex: false, semanticScholar: false };
  const spentUntil = spent ? Math.floor(now() / 1000) + HOUR_S : null;
  return {
    online: () => ({ keys: { ...keys }, openalexSpentUntil: spentUntil !== null && !keys.openalex ? spentUntil : null }),
    save({ service, key } = {}) {
      if (!SERVICES.includes(service)) throw new Error(`no such service: ${service}`);
      keys[service] = typeof key === 'string' && key.trim() !== '';
      return { ...keys };
    },
  };
}

// The citation's hash: h = 7, then h = h × 31 + each UTF-16 code, modulo 2^32.
export function citationHash(text) {
  let h = 7;
  for (let i = 0; i < text.length; i += 1) h = (Math.imul(h, 31) + text.charCodeAt(i)) >>> 0;
  return h;
}

const SAMPLE_AUTHORS = [['Aldana R', 'Whitcombe J'], ['Soriano P', 'Lindahl K', 'Marsh E'], ['Okonkwo T'], ['Brandt H', 'Iversen L']];
const SAMPLE_JOURNALS = ['Journal of Sleep Studies', 'Chronobiology Reports', 'Light and Health', 'Clinical Rhythms'];

export function mockReferenceCheck({ citation = '' } = {}) {
  const text = String(citation ?? '');
  const h = citationHash(text);
  const year = 2000 + (h % 27);
  const doi = `10.5555/mock.${h.toString(16)}`;
  const record = {
    title: text.split('. ')[1] ?? text, authors: SAMPLE_AUTHORS[h % SAMPLE_AUTHORS.length], journal: SAMPLE_JOURNALS[h % SAMPLE_JOURNALS.length],
    year, doi, url: `https://doi.org/${doi}`,
  };
  const found = (fields) => ({
    status: 'verified', doi: null, crossref: record, openalex: null, crossrefCheck: 'found', openalexCheck: 'not_asked', retractionDoi: null,
    details: 'match', retraction: 'clear', fields: [{ field: 'title', status: 'match', registry: record.title }], ...fields,
  });
  if (text.includes('retract')) return found({ retraction: 'retracted', retractionDoi: `10.5555/retraction.${h.toString(16)}` });
  if (h % 7 === 0) {
    return {
      status: 'not_found', doi: null, crossref: null, openalex: null, crossrefCheck: 'not_found', openalexCheck: 'not_found',
      fields: [], details: 'inconclusive', retraction: 'unavailable', retractionDoi: null,
    };
  }
  if (h % 5 === 0) {
    return found({
      crossref: { ...record, year: year + 1 }, details: 'minor_difference',
      fields: [{ field: 'title', status: 'match', registry: record.title }, { field: 'year', status: 'minor_difference', registry: String(year + 1) }],
    });
  }
  return found({});
}

const SIMILAR_PHRASES = ['evening light exposure', 'adolescent sleep onset', 'melatonin suppression', '"dim light" melatonin onset'];
const SIMILAR_SAMPLES = [
  ['Evening screen light and sleep timing in teenagers', ['Aldana R', 'Whitcombe J', 'Soriano P'], true, 2019, 'Journal of Sleep Studies'],
  ['Dim light before bed advances melatonin onset in school pupils', ['Lindahl K', 'Marsh E'], false, 2021, 'Chronobiology Reports'],
  ['Room lighting and circadian phase: a crossover study', ['Okonkwo T'], false, 2017, 'Light and Health'],
  ['Sensitivity of the adolescent clock to evening light', ['Brandt H', 'Iversen L', 'Aldana R'], true, 2022, 'Clinical Rhythms'],
  ['Bright evening light delays sleep in adolescents', ['Whitcombe J', 'Marsh E'], false, 2015, 'Journal of Sleep Studies'],
];

function similarPublication([title, authors, etAl, year, venue], i) {
  const doi = `10.5555/similar.${i + 1}`;
  return {
    title, authors, etAl, year, venue, doi, url: `https://doi.org/${doi}`,
    abstract_text: i % 2 === 0 ? `${title}: an invented abstract for the sample answer.` : '',
    sources: i % 2 === 0 ? ['openalex', 'pubmed'] : ['pubmed'], similarity: 0.9 - i * 0.1,
  };
}

// The similar-publications answer: all sources asked, or, while OpenAlex's allowance is spent,
// OpenAlex busy, Semantic Scholar without a key and PubMed with three.
export function mockSimilarAnswer({ failing = false, spent = false } = {}) {
  if (failing) throw new Error('The services could not be reached.');
  const asked = spent
    ? [{ source: 'openalex', status: 'busy', found: 0 }, { source: 'semanticscholar', status: 'nokey', found: 0 }, { source: 'pubmed', status: 'ok', found: 3 }]
    : [{ source: 'openalex', status: 'ok', found: 25 }, { source: 'semanticscholar', status: 'busy', found: 0 }, { source: 'pubmed', status: 'ok', found: 20 }];
  return {
    query: { phrases: SIMILAR_PHRASES, biomedical: true },
    publications: SIMILAR_SAMPLES.slice(0, spent ? 3 : SIMILAR_SAMPLES.length).map(similarPublication),
    asked,
  };
}
