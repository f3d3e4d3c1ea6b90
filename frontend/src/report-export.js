// What a report becomes outside the window: the text put on the clipboard, the self-contained web
// page saved into Downloads with its file name, and the mail link that hands the saved file on.

export const PRODUCT = 'Vantorel';
const SLUG_WORDS = 6;

const shortLabel = (label) => String(label ?? '').replace(/ report$/, '');

// The title lower-cased and reduced to ASCII words: its first six joined by "-".
export function reportSlug(title) {
  const kept = String(title ?? '').toLowerCase().normalize('NFKD').replace(/[^a-z0-9_\s-]/g, '').trim();
  const words = kept === '' ? [] : kept.split(/\s+/).slice(0, SLUG_WORDS);
  return words.length > 0 ? words.join('-') : 'manuscript';
}

export const reportFileName = (label, title) => `${PRODUCT} ${shortLabel(label)} - ${reportSlug(title)}.html`;

// The sheet's rendered text, with the credit on one line and no more than one blank line in a row.
export function copyText(rendered) {
  return String(rendered ?? '')
    .replace(/Generated inside[ \t]*\r?\n\s*Vantorel/g, `Generated inside ${PRODUCT}`)
    .replace(/(\r?\n){3,}/g, '\n\n')
    .trim();
}

export const pageTitle = (label, title) => `${label} · ${String(title ?? '').replace(/[<&>]/g, '')}`;

// A mail with no recipient: the report's label and title as subject, a note to attach the file.
export function mailtoLink({ label, title, path }) {
  const subject = `${label} — ${String(title ?? '').replace(/\r?\n|\r/g, ' ')}`;
  const body = [label, '', `Manuscript: ${title}`, `Generated inside ${PRODUCT}`, '', 'Please attach the saved report before sending:', path].join('\r\n');
  return `mailto:?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(body)}`;
}

export const EXPORT_STYLE = `
body { font: 16px/1.6 "Iowan Old Style", "STIX Two Text", Palatino, Georgia, serif; color: #2a2924; background: #fff; margin: 2rem auto; padding: 0 1.5rem; max-width: 56rem; overflow-wrap: anywhere; }
.rp-cover { border-bottom: 1px solid #dedbd4; padding-bottom: 1.25rem; margin-bottom: 1.5rem; }
.rp-cover-line { display: flex; justify-content: space-between; gap: 1rem; flex-wrap: wrap; font-size: .8rem; color: #625f57; }
.rp-kicker { text-transform: uppercase; letter-spacing: .12em; }
.rp-credit br { display: none; }
.rp-product { font-variant: small-caps; letter-spacing: .04em; margin-left: .25rem; }
.rp-doc-title { font: 400 1.9rem/1.25 "Iowan Old Style", Palatino, Georgia, serif; margin: .75rem 0 .25rem; }
.rp-date { color: #625f57; font-size: .9rem; font-style: italic; margin: 0; }
.rp-purpose { color: #4a463f; font-style: italic; font-size: .95rem; margin-bottom: 1.75rem; }
.rp-purpose h2 { font-style: normal; font-variant: small-caps; letter-spacing: .06em; color: #625f57; font-size: 1rem; font-weight: 400; margin: 0 0 .25rem; }
.rp-section { margin-bottom: 2rem; }
.rp-section h2 { font-size: 1.3rem; font-weight: 400; margin: 0 0 .75rem; break-after: avoid; }
.rp-section h3 { font-size: 1rem; font-weight: 400; font-style: italic; margin: 1.25rem 0 .5rem; break-after: avoid; }
p { margin: 0 0 .75rem; }
.rp-muted, .rp-footnote, .rp-meta, .rp-source, .rp-requirement { color: #625f57; font-size: .88rem; }
.rp-footnote { font-style: italic; }
.rp-text { white-space: pre-wrap; }
.rp-table { width: 100%; border-collapse: collapse; font-size: .95rem; margin: .5rem 0 1rem; border-top: 1.5px solid #2a2924; border-bottom: 1.5px solid #2a2924; }
.rp-table th, .rp-table td { text-align: left; vertical-align: top; padding: .4rem .75rem .4rem 0; overflow-wrap: break-word; }
.rp-table th { font-weight: 600; border-bottom: 1px solid #2a2924; }
.rp-stats .rp-num { white-space: nowrap; }
.rp-groups, .rp-passages { padding-left: 1.2rem; }
.rp-groups li + li, .rp-passages li + li { margin-top: .6rem; }
.rp-count { color: #625f57; }
.rp-items { list-style: none; padding: 0; }
.rp-item { margin-bottom: 1.1rem; break-inside: avoid; }
.rp-item-head { display: flex; justify-content: space-between; gap: 1rem; font-weight: 600; }
.rp-item-status { font-weight: 400; font-variant: small-caps; letter-spacing: .06em; color: #4a463f; white-space: nowrap; }
.rp-respond b { font-weight: 600; }
.rp-evidence, .rp-quote { margin: .5rem 0 .5rem 2rem; font-style: italic; white-space: pre-wrap; }
.rp-evidence-head { font-style: normal; font-variant: small-caps; letter-spacing: .05em; font-size: .85rem; color: #625f57; }
.rp-question { font-weight: 600; margin: .75rem 0 0; }
.rp-answer { margin: .2rem 0 0; }
.rp-answer-section { font-size: .8rem; text-transform: uppercase; letter-spacing: .06em; color: #625f57; margin: 1rem 0 0; }
.rp-lead { font-size: 1.05rem; font-style: italic; margin-bottom: 1rem; }
@page { margin: 16mm; }
@media print {
  body { margin: 0; padding: 0; max-width: none; font-size: 11pt; }
  thead { display: table-header-group; }
  p, li { orphans: 3; widows: 3; }
}
`;

const escapeText = (s) => String(s).replace(/[&<>]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;' })[c]);

// The sheet as a page of its own: what is marked data-noexport goes, every button becomes a span.
export function savedPage(sheet, { label, title }) {
  const copy = sheet.cloneNode(true);
  for (const element of copy.querySelectorAll('[data-noexport]')) element.remove();
  for (const button of copy.querySelectorAll('button')) {
    const span = sheet.ownerDocument.createElement('span');
    if (button.className) span.className = button.className;
    span.append(...button.childNodes);
    button.replaceWith(span);
  }
  return `<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>${escapeText(pageTitle(label, title))}</title>
<style>${EXPORT_STYLE}</style>
</head>
<body>
${copy.outerHTML}
</body>
</html>
`;
}
