// The mock core's replay of analyses the desktop application stored, as the development server
// (tools/dev-server.mjs) serves them from a library folder: finding the one the page's address
// asks for, its pages, the event stream that plays it, and the engines' run on a dropped file.
const MAX_PAGES = 200;
const LIST_TIMEOUT_MS = 10_000;
const ANALYZE_TIMEOUT_MS = 15 * 60_000;
export const ANALYZING = (name) => `Analyzing ${name} on the local engines — this takes a minute or two…`;
export const ENGINES_FAILED = 'The engines could not read that file — showing stored data instead.';
export const NO_RECORDS = "[record] no stored analyses found — is the desktop app's library empty?";

const list = (value) => (Array.isArray(value) ? value : []);
const words = (text) => String(text ?? '').toLowerCase().split(/\s+/).filter(Boolean);

// The stored analysis a query names: its key, else the one whose name and title hold all its
// words; an empty query takes the first.
export function pickRecord(entries, query) {
  const wanted = String(query ?? '').trim();
  if (wanted === '') return entries[0] ?? null;
  const byKey = entries.find((e) => e.key === wanted);
  if (byKey) return byKey;
  const asked = words(wanted);
  return entries.find((e) => {
    const text = `${e.name ?? ''} ${e.title ?? ''}`.toLowerCase();
    return asked.every((w) => text.includes(w));
  }) ?? null;
}

// The highest page number anything in the record points at, at most 200.
export function highestPage(record) {
  let highest = 0;
  const seen = [record];
  while (seen.length > 0) {
    const value = seen.pop();
    if (Array.isArray(value)) {
      seen.push(...value);
    } else if (value && typeof value === 'object') {
      if (Number.isInteger(value.page) && value.page > highest) highest = value.page;
      seen.push(...Object.values(value));
    }
  }
  return Math.min(highest, MAX_PAGES);
}

export const docTextOf = (counts) => [counts?.abstractText, counts?.bodyText]
  .filter((text) => typeof text === 'string' && text !== '').join('\n\n');

// The events of a replay, in the order an analysis sends them.
export function replayEvents(record, pages) {
  const sections = list(record.sections);
  return [
    ['stage', { id: 'render' }],
    ['status', { text: 'Rendering pages…' }],
    ...pages.map((page) => ['page', page]),
    ['stage', { id: 'structure' }],
    ['stage', { id: 'authors' }],
    ['stage', { id: 'sections' }],
    ...sections.map((section) => ['section', section]),
    ['provenance', { engine: record.engine ?? null, ledger: list(record.ledger) }],
    ['sections', { sections }],
    ['counts', record.counts ?? null],
    ['crosscheck', record.crosscheck ?? null],
    ['article', record.article ?? null],
    ['doctext', { text: docTextOf(record.counts) }],
    ['done', {}],
  ];
}

async function getJson(fetchFn, url, timeout = LIST_TIMEOUT_MS) {
  const response = await fetchFn(url, { signal: AbortSignal.timeout(timeout) });
  if (!response.ok) throw new Error(`${url}: HTTP ${response.status}`);
  return response.json();
}

// fetchFn: the page's fetch; log: the console.
export function createReplaySource({ fetchFn = globalThis.fetch?.bind(globalThis), log = console } = {}) {
  const listed = () => getJson(fetchFn, '/dev-record').then(list);

  async function load(entry) {
    const key = encodeURIComponent(entry.key);
    const record = await getJson(fetchFn, `/dev-record/${key}`);
    const count = highestPage(record);
    const pages = count > 0 ? list(await getJson(fetchFn, `/dev-pages/${key}?count=${count}`, ANALYZE_TIMEOUT_MS)) : [];
    return { record, pages };
  }

  // The stored analysis the query names, or null (said on the console) when there is none.
  async function find(query) {
    try {
      const entries = await listed();
      if (entries.length === 0) {
        log.warn(NO_RECORDS);
        return null;
      }
      const entry = pickRecord(entries, query);
      if (!entry) {
        log.warn(`[record] no stored analysis matches “${query}” — stored: ${entries.map((e) => e.name || e.key).join(', ')}`);
        return null;
      }
      return await load(entry);
    } catch (error) {
      log.warn(`[record] the development server could not be read: ${error?.message ?? error}`);
      return null;
    }
  }

  // True when the development server runs the engines (it answers a GET with 405).
  async function canAnalyze() {
    try {
      const response = await fetchFn('/dev-analyze', { signal: AbortSignal.timeout(LIST_TIMEOUT_MS) });
      return response.status === 405;
    } catch {
      return false;
    }
  }

  // The engines' record of the file, or null when they could not read it.
  async function analyze(name, pdf) {
    try {
      const response = await fetchFn(`/dev-analyze?name=${encodeURIComponent(name)}`, {
        method: 'POST', body: pdf, headers: { 'Content-Type': 'application/pdf' }, signal: AbortSignal.timeout(ANALYZE_TIMEOUT_MS),
      });
      if (!response.ok) throw new Error(await response.text());
      const { pdfKey } = await response.json();
      return await load({ key: pdfKey });
    } catch (error) {
      log.warn(`[record] the engines failed on ${name}: ${error?.message ?? error}`);
      return null;
    }
  }

  return { find, canAnalyze, analyze };
}
