// The run recorder: turns the event stream of one analysis into its library record, stored only
// when the run ends well, and keeps the session's runs for the developer window. Durations use
// the monotonic clock; the record's analyzedAt (the library store's) is wall-clock time.

const keyOf = (pdfKey) => String(pdfKey ?? '').trim();
const SEAT_BOX = ['l', 't', 'w', 'h', 'aspect'];

function tableItem(record, number) {
  const items = record.article?.displayItems;
  if (!Array.isArray(items)) return null;
  return items.find((item) => item?.kind === 'table' && item.number === number) ?? null;
}

function seatTable(item, seat) {
  for (const key of SEAT_BOX) {
    if (typeof seat[key] === 'number') item[key] = seat[key];
  }
  if (seat.absent === true) item.absent = true;
  if (Array.isArray(seat.continued) && seat.continued.length > 0) item.continued = seat.continued;
}

// saveAnalysis(pdfKey, record): the library store's putRecord. runCoreOp: the core-op queue's.
export function createRunRecorder({ saveAnalysis, runCoreOp, now = () => performance.now() }) {
  const sessionRuns = [];
  const live = new Map();

  function run(meta, start, view = {}, { front = false } = {}) {
    let key = keyOf(meta.pdfKey);
    const record = { pdfKey: key, name: meta.name, size: meta.size, title: '', sections: [], counts: null, crosscheck: null };
    const session = { key, name: meta.name || key, t0: now(), steps: [] };
    sessionRuns.push(session);
    live.set(key, record.sections);

    const show = (hook, ...args) => view[hook]?.(...args, record);
    const end = () => {
      session.ms = now() - session.t0;
      if (live.get(key) === record.sections) live.delete(key);
    };

    const hooks = {
      // The shell gave this PDF a key of its own: another of that name and size is stored.
      onKey(pdfKey) {
        const next = keyOf(pdfKey);
        if (next === '' || next === key) return;
        if (live.get(key) === record.sections) live.delete(key);
        key = next;
        record.pdfKey = key;
        session.key = key;
        live.set(key, record.sections);
        show('key', key);
      },
      onDocText: (text) => show('docText', typeof text === 'string' ? text : ''),
      onStage: (id) => show('stage', id),
      onPage: (page) => show('page', page),
      onSection(section) {
        record.sections.push(section);
        show('section', section);
      },
      onSections(payload) {
        if (!Array.isArray(payload?.sections)) return;
        if (live.get(key) === record.sections) live.set(key, payload.sections);
        record.sections = payload.sections;
        show('sections', record.sections);
      },
      onProvenance(payload) {
        record.engine = payload?.engine ?? null;
        record.ledger = Array.isArray(payload?.ledger) ? payload.ledger : [];
      },
      onArticle(article) {
        record.article = article;
        show('article', article);
      },
      onTable(payload) {
        const item = tableItem(record, payload?.number);
        if (!item) return;
        if (payload.typeset !== null && payload.typeset !== undefined) item.typeset = payload.typeset;
        show('table', item);
      },
      onTableSeat(payload) {
        const item = tableItem(record, payload?.number);
        if (!item) return;
        seatTable(item, payload);
        show('tableSeat', item);
      },
      onCounts(counts) {
        record.title = typeof counts?.title === 'string' ? counts.title : '';
        record.counts = counts;
        show('counts', counts);
      },
      onCrossCheck(crosscheck) {
        record.crosscheck = crosscheck;
        show('crosscheck', crosscheck);
      },
      onStatus(text) {
        session.steps.push({ text, at: now() });
        show('status', text);
      },
      onDone() {
        end();
        session.counts = record.counts;
        session.crosscheck = record.crosscheck;
        record.run = {
          ms: session.ms ?? null,
          error: session.error ?? null,
          steps: session.steps.map((step) => ({ text: step.text, at: Math.max(0, step.at - session.t0) })),
        };
        saveAnalysis(key, record);
        show('done');
      },
      onError(message) {
        end();
        session.error = message;
        show('error', message);
      },
    };

    return runCoreOp(start, hooks, { front }).then(() => record);
  }

  return {
    run,
    sessionRuns,
    liveSections: (pdfKey) => live.get(keyOf(pdfKey)) ?? null,
  };
}
