// The registry look-ups of the count tiles: the author look-up, the affiliation check and the
// reference check, their stores per manuscript, and the start that runs them by themselves once
// per manuscript and input after an analysis.
import { forgetEntry, forgetRegistry, manuscriptKey } from './forget-registry.js';
import {
  REFERENCE_STORE_VERSION, UNAVAILABLE_CHECK, checkOf, citationText, storedCheck,
} from './reference-checks.js';
import { browserStorage, isPlainObject, readObject, writeEvicting } from './storage.js';

export const AUTHOR_STORE = 'vantorel.authorRegistry';
export const AFFILIATION_STORE = 'vantorel.affiliationRegistry';
export const REFERENCE_STORE = 'vantorel.referenceRegistry';
const AUTHOR_RECORD_VERSION = 5;
const WORKERS = 2;
const SAVE_EVERY = 10;

const LOOKUP_IDS = { authors: 'openalex-authors', affiliations: 'ror-affiliations', references: 'registry-references' };

const LOOKUP_BADGES = {
  authors: { text: 'checking…', title: 'Looking up the authors in OpenAlex, ORCID and Semantic Scholar' },
  affiliations: { text: 'checking…', title: 'Looking up the affiliations in ROR' },
  references: { title: 'Checking the references in Crossref and OpenAlex' },
};

const list = (v) => (Array.isArray(v) ? v : []);
const joined = (list) => (Array.isArray(list) ? list.join('|') : null);
const texts = (list) => (Array.isArray(list) ? list.filter((t) => typeof t === 'string' && t.trim() !== '') : []);

const authorsOf = (ctx) => (Array.isArray(ctx?.crosscheck?.authors?.authors) ? ctx.crosscheck.authors.authors : []);
const authorNames = (ctx) => texts(authorsOf(ctx).map((a) => a?.name));
const affiliationTexts = (ctx) => texts(ctx?.crosscheck?.authors?.affiliations);
const referenceList = (ctx) => (Array.isArray(ctx?.crosscheck?.references?.references) ? ctx.crosscheck.references.references : []);

// The printed iD of the author whose name is exactly this one, else none.
function printedOrcid(ctx, name) {
  const orcid = authorsOf(ctx).find((a) => a?.name === name)?.orcid;
  return typeof orcid === 'string' && orcid !== '' ? orcid : null;
}

// The author's own affiliations joined by "; ", else all the manuscript's, else none.
function affiliationsSent(ctx, name) {
  const own = texts(authorsOf(ctx).find((a) => a?.name === name)?.affiliations);
  const all = affiliationTexts(ctx);
  if (own.length > 0) return own.join('; ');
  return all.length > 0 ? all.join('; ') : null;
}

// A refused write makes room by dropping the manuscripts checked longest ago, never this one nor
// the open one.
function saver(storeKey, storage, openKey) {
  return (key, record) => {
    const all = { ...readObject(storeKey, storage), [key]: record };
    const keep = [key, openKey()].filter((k) => Object.hasOwn(all, k));
    return writeEvicting(storeKey, all, (r) => Date.parse(r?.checkedAt) || 0, storage, { keep }).ok;
  };
}

export function createLookups({
  core, getCtx, isActive = () => true, redrawTiles = () => {}, redrawView = () => {},
  storage = browserStorage(), now = () => new Date(), registry = forgetRegistry,
}) {
  const openKey = () => manuscriptKey(getCtx().pdfKey);
  const attempted = new Set();
  const stored = (storeKey, key) => {
    const record = readObject(storeKey, storage)[key];
    return isPlainObject(record) ? record : null;
  };
  for (const storeKey of [AUTHOR_STORE, AFFILIATION_STORE, REFERENCE_STORE]) registry?.join(forgetEntry(storeKey, { storage }));

  // One look-up of a list (authors or affiliations) per manuscript at a time.
  function listLookup({ tile, storeKey, valid, ask, record, worth, field, failed }) {
    const running = new Map();
    const save = saver(storeKey, storage, openKey);
    const get = () => {
      const ctx = getCtx();
      const found = stored(storeKey, manuscriptKey(ctx.pdfKey));
      return found && valid(found, ctx) ? found : null;
    };
    // Runs one asking for the manuscript, marked running meanwhile; finish stores what came back.
    function tracked(key, asking, finish, repaint) {
      const settle = () => running.delete(key);
      const run = Promise.resolve().then(asking).then((answers) => {
        settle();
        const made = finish(list(answers));
        if (repaint && openKey() === key) redrawView(tile);
        return made;
      }, (error) => {
        settle();
        throw error;
      }).finally(() => {
        if (openKey() === key) redrawTiles();
      });
      running.set(key, run);
      redrawTiles();
      return run;
    }
    function check(items, repaint = false) {
      const ctx = getCtx();
      const key = manuscriptKey(ctx.pdfKey);
      if (running.has(key)) return running.get(key);
      const asked = [...items];
      return tracked(key, () => ask(asked, ctx), (answers) => {
        const made = { checkedAt: now().toISOString(), ...record(asked, ctx, answers) };
        if (worth(made.results)) save(key, made);
        return made;
      }, repaint);
    }
    // Asks again for the entries of the stored record whose answer failed; the answers that
    // come back sound take their places.
    function retry() {
      const found = get();
      const key = openKey();
      const again = found ? list(found.results).flatMap((r, i) => (failed(r) ? [i] : [])) : [];
      if (again.length === 0 || running.has(key)) return Promise.resolve(found);
      const ctx = getCtx();
      return tracked(key, () => ask(again.map((i) => found[field][i]), ctx), (answers) => {
        const results = [...found.results];
        again.forEach((at, j) => {
          if (isPlainObject(answers[j]) && !failed(answers[j])) results[at] = answers[j];
        });
        const made = { ...found, checkedAt: now().toISOString(), results };
        if (results.some((r, i) => r !== found.results[i])) save(key, made);
        return made;
      }, true);
    }
    return { get, check, retry, running: () => running.has(openKey()) };
  }

  const authors = listLookup({
    tile: 'authors',
    storeKey: AUTHOR_STORE,
    valid: (r, ctx) => {
      const names = authorNames(ctx);
      return r.v === AUTHOR_RECORD_VERSION && joined(r.names) === joined(names)
        && joined(r.orcids) === joined(names.map((n) => printedOrcid(ctx, n) ?? ''));
    },
    ask: (names, ctx) => core.lookupAuthors(names, names.map((n) => affiliationsSent(ctx, n)), names.map((n) => printedOrcid(ctx, n))),
    record: (names, ctx, results) => ({ v: AUTHOR_RECORD_VERSION, names, orcids: names.map((n) => printedOrcid(ctx, n) ?? ''), results }),
    worth: (results) => results.some((a) => isPlainObject(a) && !('error' in a)),
    field: 'names',
    failed: (a) => isPlainObject(a) && 'error' in a,
  });

  const affiliations = listLookup({
    tile: 'affiliations',
    storeKey: AFFILIATION_STORE,
    valid: (r, ctx) => joined(r.texts) === joined(affiliationTexts(ctx)),
    ask: (list) => core.lookupAffiliations(list),
    record: (list, ctx, results) => ({ texts: list, results }),
    worth: (results) => results.some((r) => isPlainObject(r) && r.status !== 'error'),
    field: 'texts',
    failed: (r) => !isPlainObject(r) || r.status === 'error',
  });

  const references = (() => {
    const runs = new Map(); // manuscript key → { record, progress }
    const save = saver(REFERENCE_STORE, storage, openKey);
    // A record of another version counts as none.
    const recordOf = (key) => {
      const record = stored(REFERENCE_STORE, key);
      return record?.version === REFERENCE_STORE_VERSION ? record : null;
    };
    const get = () => recordOf(openKey());
    const isDone = (refs, record) => refs.every((ref) => {
      const check = checkOf(record, ref);
      return check !== null && check.status !== 'unavailable';
    });

    async function check() {
      const ctx = getCtx();
      const key = manuscriptKey(ctx.pdfKey);
      const refs = referenceList(ctx);
      if (!key || refs.length === 0 || runs.has(key)) return;
      const old = recordOf(key);
      const record = { version: REFERENCE_STORE_VERSION, checkedAt: old?.checkedAt ?? null, results: { ...(isPlainObject(old?.results) ? old.results : {}) }, done: false };
      const work = refs.filter((ref) => {
        const c = checkOf(record, ref);
        return c === null || c.status === 'unavailable';
      });
      const progress = { done: refs.length - work.length, total: refs.length };
      runs.set(key, { record, progress });
      redrawTiles();
      let answered = 0;
      const worker = async () => {
        while (work.length > 0 && openKey() === key) {
          const ref = work.shift();
          const citation = citationText(ref);
          const answer = await Promise.resolve().then(() => core.checkReference(citation)).catch(() => UNAVAILABLE_CHECK);
          record.results[ref.number] = storedCheck(answer, citation);
          record.checkedAt = now().toISOString();
          progress.done += 1;
          answered += 1;
          if (answered % SAVE_EVERY === 0) save(key, record);
          if (openKey() === key) redrawTiles();
        }
      };
      await Promise.all(Array.from({ length: WORKERS }, worker));
      record.done = isDone(refs, record);
      save(key, record);
      runs.delete(key);
      if (openKey() === key) {
        redrawTiles();
        redrawView('references');
      }
    }
    return {
      get,
      // The list has entries and some lack a check that is not "unavailable".
      wanted: (ctx) => referenceList(ctx).length > 0 && !isDone(referenceList(ctx), get()),
      progress: () => {
        const run = runs.get(openKey());
        return run ? { ...run.progress } : null;
      },
      check,
    };
  })();

  const commands = { authors: 'lookupAuthors', affiliations: 'lookupAffiliations', references: 'checkReference' };
  const usable = (which) => typeof core?.[commands[which]] === 'function' && isActive(LOOKUP_IDS[which]);
  const controllers = { authors, affiliations, references };
  const lookups = Object.defineProperties({}, Object.fromEntries(Object.keys(controllers).map((which) => [which, {
    enumerable: true, get: () => (usable(which) ? controllers[which] : null),
  }])));

  // Each look-up once per manuscript and input while the window lives.
  function tryOnce(attempt, start) {
    if (attempted.has(attempt)) return;
    attempted.add(attempt);
    start().catch(() => {});
  }

  // No valid record: look the list up. A valid record holding failed answers: ask again for
  // those, once per manuscript and list while the window lives.
  function startOrRetry(controller, items, attempt) {
    if (!controller || items.length === 0) return;
    if (!controller.get()) {
      attempted.add(`again:${attempt}`); // this run's own failures wait for the next start
      tryOnce(attempt, () => controller.check(items, true));
    } else tryOnce(`again:${attempt}`, () => controller.retry());
  }

  function autoStart() {
    const ctx = getCtx();
    const key = manuscriptKey(ctx.pdfKey);
    if (!key || !ctx.counts || !ctx.crosscheck || ctx.counts.authorsPending) return;
    const names = authorNames(ctx);
    startOrRetry(lookups.authors, names, `a:${key}:${names.join('|')}`);
    const entries = affiliationTexts(ctx);
    startOrRetry(lookups.affiliations, entries, `f:${key}:${entries.join('|')}`);
    if (lookups.references && references.wanted(ctx)) tryOnce(`r:${key}`, () => references.check());
  }

  // The badge a tile shows while its look-up runs, else null.
  function badge(tile) {
    const controller = lookups[tile];
    if (!controller) return null;
    if (tile === 'references') {
      const p = controller.progress();
      return p ? { ...LOOKUP_BADGES.references, text: `checking ${p.done}/${p.total}` } : null;
    }
    return controller.running() ? LOOKUP_BADGES[tile] : null;
  }

  return { lookups, autoStart, badge };
}
