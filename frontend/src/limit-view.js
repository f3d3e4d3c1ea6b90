// The limit view: the count against its limit on a gauge, why that limit is typical, and where
// the user sets their journal's own.
import { html, setHtml } from './html.js';
import { icon } from './icons.js';
import { LIMIT_SPECS, countLabel, defaultLimit, groupNumber, limitOf, limitSentence, setLimit, whyText } from './limits.js';
import { elementOf } from './results-blocks.js';

const GAUGE_HEADROOM = 1.1;
const FIELD_MIN = 1;
const FIELD_MAX = 9999;

export function gaugeOf(value, limit) {
  const scale = GAUGE_HEADROOM * Math.max(value, limit, 1);
  return { within: Math.min(value, limit) / scale, over: Math.max(0, value - limit) / scale, mark: limit / scale };
}

const pct = (f) => `${(f * 100).toFixed(2)}%`;

// The limit section: the count label, a warning or check icon and the sentence.
export function limitSection(key, value, limit = limitOf(key)) {
  const over = value > limit;
  return html`<div class="au-sec-label">${countLabel(key)}</div>
<div class="au-sec-row"><span class="au-verdict${over ? ' is-over' : ''}">${icon(over ? 'exclamation-triangle-fill' : 'check-circle-fill')}<span class="len-sentence">${limitSentence(key, value, limit)}</span></span></div>`;
}

export function limitView({ key, value }) {
  const spec = LIMIT_SPECS[key];
  const v = Number(value) || 0;
  return {
    title: countLabel(key),
    build(body) {
      const [min, max, step] = spec.range;
      const card = elementOf(html`<div class="registry-card is-done len-limit" data-limit="${key}">
<section class="au-sec au-sec-limit len-verdict"></section>
<div class="len-gauge"><span class="len-within"></span><span class="len-over"></span><span class="len-mark"><small></small></span></div>
<p class="len-why">${whyText(key)}</p><p class="len-counted">${spec.counted}</p>
<section class="len-own"><h3 class="len-own-title">Your journal’s limit</h3>
<p>Set the limit your journal gives for ${spec.what}. The tiles, the summary and the reports all follow it.</p>
<div class="len-controls"><input type="range" class="len-slider" min="${min}" max="${max}" step="${step}" aria-label="Limit for ${spec.what}">
<input type="number" class="len-number field" min="${FIELD_MIN}" max="${FIELD_MAX}" step="1" aria-label="Limit for ${spec.what}, as a number"></div>
<p class="len-typical">Typical: ${groupNumber(defaultLimit(key))}</p>
<button type="button" class="btn btn-sm btn-ghost len-reset">Use the typical limit</button>
<p class="len-kept">Kept on this computer, for every manuscript.</p></section></div>`);
      const slider = card.querySelector('.len-slider');
      const number = card.querySelector('.len-number');
      const reset = card.querySelector('.len-reset');
      const preview = (limit) => {
        const g = gaugeOf(v, limit);
        setHtml(card.querySelector('.len-verdict'), limitSection(key, v, limit));
        card.querySelector('.len-within').style.width = pct(g.within);
        const overPart = card.querySelector('.len-over');
        overPart.style.left = pct(g.within);
        overPart.style.width = pct(g.over);
        const mark = card.querySelector('.len-mark');
        mark.style.left = pct(g.mark);
        mark.querySelector('small').textContent = `limit ${groupNumber(limit)}`;
      };
      const show = () => {
        const limit = limitOf(key);
        slider.value = String(limit);
        number.value = String(limit);
        reset.hidden = limit === defaultLimit(key);
        preview(limit);
      };
      const wholeOf = (text) => (/^\d+$/.test(String(text).trim()) ? Number(text) : NaN);
      slider.addEventListener('input', () => {
        number.value = slider.value;
        preview(Number(slider.value));
      });
      slider.addEventListener('change', () => {
        setLimit(key, Number(slider.value));
        show();
      });
      number.addEventListener('input', () => {
        const n = wholeOf(number.value);
        if (n >= FIELD_MIN && n <= FIELD_MAX) preview(n);
      });
      number.addEventListener('change', () => {
        const n = wholeOf(number.value);
        if (n >= FIELD_MIN && n <= FIELD_MAX) setLimit(key, n);
        show();
      });
      reset.addEventListener('click', () => {
        setLimit(key, defaultLimit(key));
        show();
      });
      show();
      body.append(card);
    },
  };
}
