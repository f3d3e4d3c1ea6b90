// The runs the developer window lists: this session's runs that left no stored record (newest
// first), then every stored record that carries a run, in the library's order. A session run that
// ended well is therefore listed once, from its record.

function storedRun(record) {
  const run = record.run;
  return {
    key: record.pdfKey,
    name: record.name || record.title || record.pdfKey,
    t0: 0,
    ms: run.ms,
    error: run.error,
    steps: Array.isArray(run.steps) ? run.steps : [],
    counts: record.counts,
    crosscheck: record.crosscheck,
    analyzedAt: record.analyzedAt,
  };
}

const hasRun = (record) => Boolean(record?.run) && ((record.run.ms ?? null) !== null || Boolean(record.run.error));

// records: the library list, newest first; sessionRuns: the recorder's, in start order.
export function runHistory(records, sessionRuns) {
  const stored = records.filter(hasRun).map(storedRun);
  const storedKeys = new Set(stored.map((run) => run.key));
  const session = sessionRuns.filter((run) => !storedKeys.has(run.key)).reverse();
  return [...session, ...stored];
}
