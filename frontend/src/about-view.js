// About & legal: the version, the network use, the terms, how to uninstall, and the notices of
// what the application carries (generated when the front end is built).
import { NOTICES } from '../gen/notices.js';
import { html } from './html.js';
import { OUTSIDE_LINKS } from './outside-links.js';

export const VERSION = '0.6.0';

const link = (href, text) => html`<a href="${href}" target="_blank" rel="noopener">${text}</a>`;

export function aboutMarkup(notices = NOTICES) {
  return html`<div class="about">
    <h3 class="about-name">Vantorel Doriv <span class="about-version">version ${VERSION}</span></h3>
    <p class="about-lead">A desktop application for screening research manuscripts on this computer. Analysis runs on this computer; manuscripts, results, notes and chat never leave it. The registry checks described below send author names, ORCID iDs, affiliations, the reference list and, for Similar, search phrases made from the title and abstract to public registries.</p>
    <p class="about-beta">Questions, problems, or something that read a manuscript wrongly? Write to <strong class="about-contact">${OUTSIDE_LINKS.contact}</strong> — during the beta, that is how we learn what to fix.</p>
    <h4>Network use</h4>
    <ul class="about-list">
      <li><strong>Downloads.</strong> The app fetches one thing, once, on first run: the on-device models (Gemma 4, and GLM-OCR, which reads tables; about 9.4 GB together) from the Ollama registry. Like any download, this shows your IP address to the host.</li>
      <li><strong>Uploads.</strong> Your manuscripts, results, notes and chat stay on this computer. There is no telemetry, no account and no crash reporting.</li>
      <li><strong>Registry checks.</strong> Each look-up sends only what it needs: author names to OpenAlex (and to the ORCID registry and Semantic Scholar for a name OpenAlex does not place), printed ORCID iDs to the ORCID registry, affiliations as printed to ROR, each reference as printed (or only its DOI) to Crossref and OpenAlex, and, for Similar, only the search phrases the model makes from the title and abstract to OpenAlex, Semantic Scholar and, for biomedical work, PubMed. Nothing else from the manuscript is sent. Each runs by itself with its tile (Similar when it is opened or when the AI review is written); leaving the Authors, Affiliations or References tile, or Similar, out in Customize turns its look-up off.</li>
      <li><strong>Links.</strong> A link in the app opens in your browser, under that page's own terms.</li>
    </ul>
    <h4>Terms</h4>
    <p>The maker's Terms of Service and Privacy Policy cover this application: ${link(OUTSIDE_LINKS.terms, 'Terms of Service')}, ${link(OUTSIDE_LINKS.privacy, 'Privacy Policy')} (which describes the network use above) and ${link(OUTSIDE_LINKS.download, 'Download page')} (requirements, and the checksum to verify the installer).</p>
    <p>The model (Gemma 4) is Google's, under the ${link(OUTSIDE_LINKS.apacheLicense, 'Apache License 2.0')}; the table reader (GLM-OCR) is Zhipu AI's, under the ${link(OUTSIDE_LINKS.mitLicense, 'MIT License')}.</p>
    <h4>Uninstalling</h4>
    <p>Quit the app and remove <strong>vantorel-local</strong> with your package manager. What it kept on this computer stays until you remove it:</p>
    <ul class="about-list">
      <li>The library (manuscripts and results): <code>~/.local/share/vantorel-local</code></li>
      <li>The engine's working copy: <code>~/.cache/vantorel-local/engine</code></li>
      <li><strong>The AI models</strong> (about 9.4 GB): in <code>~/.ollama/models</code>, the standard Ollama store — shared with Ollama itself if you use it, so remove them only if nothing else needs Gemma 4 or GLM-OCR.</li>
    </ul>
    <h4>Third-party notices</h4>
    <p>The libraries, runtime and icons this app is built from, with their licences.</p>
    <details class="about-notices"><summary>Show the notices</summary><pre class="about-notice-text">${notices}</pre></details>
  </div>`;
}

// show(title, markup): the developer window's.
export function openAbout({ show }) {
  show('About & legal', aboutMarkup());
}
