// What the AI review draws on besides the manuscript: the checks (Counts, the guideline checks,
// Similar publications) and the reader's own Comment and Questions, each included unless the
// reader switched it off for the manuscript.
import { filterMaterial } from './ai-review-prompt.js';
import { loadExcluded, saveExcluded } from './ai-review-store.js';
import { plural } from './limits.js';
import { browserStorage } from './storage.js';

export const GUIDELINE_CHECKS = ['essential-guidelines', 'matched-guidelines', 'statistics-guidelines'];

const list = (v) => (Array.isArray(v) ? v : []);
const counted = (n, one) => `${n} ${plural(n, one)}`;
const itemCount = (groups) => groups.reduce((n, g) => n + list(g?.items).length, 0);

export function createReviewSources({
  checks, similar = null, getMaterial, getPdfKey, openPlace = () => {}, openSimilar = () => {}, storage = browserStorage(),
}) {
  const enabled = (id) => Boolean(checks?.isEnabled?.(id));
  const guidePlugins = () => {
    const plugins = list(checks?.plugins?.());
    return GUIDELINE_CHECKS.map((id) => plugins.find((p) => p.id === id)).filter(Boolean);
  };
  const guideLabels = () => new Map(guidePlugins().map((p) => [p.id, p.label || p.id]));
  const excluded = () => loadExcluded(getPdfKey(), storage);

  function checkSources(material) {
    const findings = list(material?.findings);
    const labels = guideLabels();
    const guideTitles = new Set(labels.values());
    const sources = [];
    if (enabled('counts')) {
      const n = itemCount(findings.filter((g) => !guideTitles.has(g?.title)));
      sources.push({ id: 'counts', label: 'Counts', icon: 'grid-3x3-gap', usable: true, note: n > 0 ? counted(n, 'finding') : 'No findings', open: () => openPlace('counts') });
    }
    for (const [id, label] of labels) {
      if (!enabled(id)) continue;
      const ran = checks.storedResult?.(id) != null;
      const n = itemCount(findings.filter((g) => g?.title === label));
      sources.push({
        id, label, icon: 'clipboard-check', usable: ran, offer: !ran,
        note: !ran ? 'Not run yet' : n > 0 ? `${counted(n, 'item')} to look at` : 'All items met',
        open: () => {
          openPlace('guidelines');
          checks.openPanel?.(id);
        },
      });
    }
    if (similar && enabled('similar-publications')) {
      const stored = similar.stored?.();
      const note = stored ? counted(list(stored.publications).length, 'publication') : 'Looked up online as the review starts';
      sources.push({ id: 'similar', label: 'Similar publications', icon: 'journals', usable: true, note, open: openSimilar });
    }
    return sources;
  }

  function ownSources(material) {
    const comments = material?.comments;
    const sources = [];
    const own = (id, label, icon, parts, none, place) => {
      const said = parts.filter(Boolean);
      sources.push({ id, label, icon, input: true, usable: said.length > 0, note: said.join(' and ') || none, open: () => openPlace(place) });
    };
    if (enabled('comments')) {
      const marks = list(comments?.bookmarks).length;
      own('comments', 'Comment', 'pencil-square', [String(comments?.notepad ?? '').trim() ? 'Your notes' : '', marks > 0 ? counted(marks, 'bookmark') : ''], 'Nothing written yet', 'comment');
    }
    if (enabled('questions')) {
      const answered = list(comments?.forms).length;
      const checked = list(material?.checked).length;
      own('questions', 'Questions', 'card-checklist', [answered > 0 ? counted(answered, 'answered set') : '', checked > 0 ? counted(checked, 'AI-checked set') : ''], 'None answered yet', 'questions');
    }
    return sources;
  }

  return {
    // Every source line, the checks first: {id, label, icon, note, usable, input, offer, open}.
    list() {
      const material = getMaterial?.() ?? null;
      return [...checkSources(material), ...ownSources(material)].map((s) => ({ input: false, offer: false, ...s }));
    },
    filter: (material) => filterMaterial(material, excluded(), guideLabels()),
    included: (id) => !excluded().has(id),
    setIncluded(id, on) {
      const ids = excluded();
      if (on) ids.delete(id);
      else ids.add(id);
      saveExcluded(getPdfKey(), ids, storage);
    },
  };
}
