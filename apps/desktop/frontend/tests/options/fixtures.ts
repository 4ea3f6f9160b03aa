// A whole options value and bindings around it, for the options panel's tests.
import { useState } from "preact/hooks";
import type { ConvertOptions, OptionField, SourceFacts, Unit } from "../../src/bindings";
import type { OptionsBinding } from "../../src/options";

export const fullOptions = (over: Partial<ConvertOptions> = {}): ConvertOptions => ({
  page_size: "Letter",
  orientation: "Auto",
  margins: "Normal",
  body_font: "Sans",
  body_size_pt: 11,
  page_numbers: "Auto",
  code_theme: "Color",
  title_from_filename: false,
  md_front_matter: "Hide",
  encoding: "Auto",
  text_style: "Auto",
  tab_width: 4,
  read_as: "Auto",
  image_placement: "Fit",
  image_layout: "OnePerPage",
  image_caption: "None",
  reduce_images: false,
  line_numbers: "Auto",
  pretty_json: "Auto",
  table_header: "Auto",
  csv_delimiter: "Auto",
  row_stripes: false,
  row_numbers: false,
  key_column: false,
  pdf_page_size: "Original",
  math: "Typeset",
  pdf_a: false,
  pdf_ua: false,
  watermark: "None",
  header: { left: "", center: "", right: "" },
  footer: { left: "", center: "", right: "" },
  skip_first_page_hf: false,
  date_style: "Iso",
  title: null,
  author: null,
  lrc_timestamps: "Hide",
  lrc_order: "Time",
  lrc_stanza_gap_s: 0,
  data_view: "Code",
  pretty_xml: "Auto",
  xml_prefixes: "Show",
  nb_code: "Show",
  nb_outputs: "Show",
  nb_prompts: true,
  nb_output_max_lines: 0,
  nb_respect_hidden: true,
  ...over,
});

export const facts = (over: Partial<SourceFacts> = {}): SourceFacts => ({
  kind: "Markdown",
  detected_encoding: null,
  text_style: null,
  pretty_json: null,
  pretty_xml: null,
  table_delimiter: null,
  table_header: null,
  data: null,
  ...over,
});

/**
 * A binding whose edits land in its own options, as a store would keep them;
 * `edits` records every whole options value handed to `edit`.
 */
export function testBinding(over: Partial<OptionsBinding> = {}) {
  const edits: ConvertOptions[] = [];
  const validity: [string, boolean][] = [];
  const binding: OptionsBinding = {
    options: fullOptions(),
    edit: (options) => edits.push(options),
    customUnit: "Inch",
    setCustomUnit: () => {},
    issues: [],
    invalidFields: [],
    setFieldValid: (field, valid) => validity.push([field, valid]),
    autoPageNumbers: true,
    sizeLocked: false,
    source: null,
    ...over,
  };
  return { binding, edits, validity };
}

/** A stateful binding, as a store would keep it: edits, the unit and invalid fields all land. */
export function useLiveBinding(initial: ConvertOptions, over: Partial<OptionsBinding> = {}): OptionsBinding {
  const [options, setOptions] = useState(initial);
  const [customUnit, setCustomUnit] = useState<Unit>(over.customUnit ?? "Inch");
  const [invalidFields, setInvalid] = useState<OptionField[]>([]);
  live.options = options;
  live.invalidFields = invalidFields;
  live.customUnit = customUnit;
  return {
    options,
    edit: (next) => {
      live.edits.push(next);
      setOptions(next);
    },
    customUnit,
    setCustomUnit,
    issues: [],
    invalidFields,
    setFieldValid: (field, valid) =>
      setInvalid((fields) => (valid ? fields.filter((f) => f !== field) : [...fields.filter((f) => f !== field), field])),
    autoPageNumbers: true,
    sizeLocked: false,
    source: null,
    ...over,
  };
}

/** What the last drawn live binding holds. */
export const live: {
  options: ConvertOptions | null;
  invalidFields: OptionField[];
  customUnit: Unit;
  edits: ConvertOptions[];
} = { options: null, invalidFields: [], customUnit: "Inch", edits: [] };

export function resetLive(): void {
  live.options = null;
  live.invalidFields = [];
  live.customUnit = "Inch";
  live.edits = [];
}
