// Option sections for particular kinds of document. In a job window each
// shows what the back end decided for the rendered file (the binding's
// `source`); in the tri-state form it offers the `Auto` values instead.
import {
  CONTACT_SHEETS,
  LRC_STANZA_GAPS,
  NB_OUTPUT_LINES,
  type CsvDelimiter,
  type DataFacts,
  type ImageLayout,
  type TextStyle,
} from "../../bindings";
import { formatNumber, t } from "../../i18n/messages";
import { OptionSection } from "../../kit";
import { editField, isTriState, useOptions } from "../binding";
import {
  AutoToggleField,
  ChoiceRow,
  choiceLabel,
  choicesOf,
  CodeThemeRow,
  MutedLine,
  NumberChoiceRow,
  SelectRow,
  SwitchField,
} from "../rows";
import { EncodingField } from "./MoreSection";

const showHide = ["Show", "Hide"] as const;
const tabWidths = [2, 4, 8] as const;

type Sheet = Extract<ImageLayout, { ContactSheet: unknown }>["ContactSheet"];
const sheetValue = (sheet: Sheet) => `${sheet.cols}x${sheet.rows}`;

export function ImagesSection() {
  const binding = useOptions();
  const { options } = binding;
  const layout = options.image_layout;
  const sheet = typeof layout === "string" ? null : layout.ContactSheet;
  return (
    <OptionSection title={t("options.section.images")}>
      {sheet === null && (
        <ChoiceRow
          label={t("options.image_placement")}
          value={options.image_placement}
          options={choicesOf("image_placement", ["Fit", "Fill", "Original"] as const)}
          onChange={(value) => editField(binding, "image_placement", value)}
        />
      )}
      <ChoiceRow
        label={t("options.image_layout")}
        value={sheet === null ? "OnePerPage" : "ContactSheet"}
        options={choicesOf("image_layout", ["OnePerPage", "ContactSheet"] as const)}
        onChange={(value) => {
          if (value === "OnePerPage") editField(binding, "image_layout", "OnePerPage");
          else if (sheet === null) editField(binding, "image_layout", { ContactSheet: { cols: 2, rows: 3 } });
        }}
      />
      {sheet !== null && (
        <SelectRow
          label={t("options.image_grid")}
          value={sheetValue(sheet)}
          onChange={(event) => {
            const chosen = CONTACT_SHEETS.find((s) => sheetValue(s.ContactSheet) === event.currentTarget.value);
            if (chosen !== undefined) editField(binding, "image_layout", { ContactSheet: { ...chosen.ContactSheet } });
          }}
        >
          {CONTACT_SHEETS.map(({ ContactSheet: s }) => (
            <option key={sheetValue(s)} value={sheetValue(s)}>
              {t("options.image_grid.cell", { cols: s.cols, rows: s.rows })}
            </option>
          ))}
        </SelectRow>
      )}
      <SwitchField
        label={t("options.image_caption")}
        hint={sheet !== null ? t("options.image_caption_sheet") : undefined}
        checked={sheet !== null || options.image_caption === "FileName"}
        disabled={sheet !== null}
        onChange={(on) => editField(binding, "image_caption", on ? "FileName" : "None")}
      />
      <SwitchField
        label={t("options.reduce_images")}
        hint={t("options.reduce_images_hint")}
        checked={options.reduce_images}
        onChange={(on) => editField(binding, "reduce_images", on)}
      />
    </OptionSection>
  );
}

export function PdfPagesSection() {
  const binding = useOptions();
  return (
    <OptionSection title={t("options.section.pdf")}>
      <ChoiceRow
        label={t("options.pdf_page_size")}
        value={binding.options.pdf_page_size}
        options={choicesOf("pdf_page_size", ["Original", "FitToChosen"] as const)}
        onChange={(value) => editField(binding, "pdf_page_size", value)}
      >
        <MutedLine>{t("options.pdf_page_size.hint")}</MutedLine>
      </ChoiceRow>
    </OptionSection>
  );
}

/** Why a data file has no readable view, or null when it has one (or is no data file). */
export function unreadableReason(data: DataFacts | null | undefined): string | null {
  if (data === null || data === undefined || data.readable) return null;
  if (data.error_line === null || data.error_line === undefined) return t("options.data_view.too_deep");
  const key = data.format === "Xml" ? "options.data_view.invalid_xml" : "options.data_view.invalid_json";
  return t(key, { line: formatNumber(data.error_line) });
}

export function DataSection() {
  const binding = useOptions();
  const { options } = binding;
  const data = binding.source?.data ?? null;
  const reason = unreadableReason(data);
  const view = reason === null ? options.data_view : "Code";
  const prefixes = isTriState(binding) || (data?.format === "Xml" && view === "Readable");
  return (
    <OptionSection title={t("options.section.data")}>
      <ChoiceRow
        label={t("options.data_view")}
        value={view}
        options={[
          { value: "Code" as const, label: choiceLabel("data_view", "Code") },
          {
            value: "Readable" as const,
            label: choiceLabel("data_view", "Readable"),
            ...(reason === null ? {} : { disabled: true, hint: reason }),
          },
        ]}
        onChange={(value) => editField(binding, "data_view", value)}
      />
      {prefixes && (
        <ChoiceRow
          label={t("options.xml_prefixes")}
          value={options.xml_prefixes}
          options={choicesOf("xml_prefixes", showHide)}
          onChange={(value) => editField(binding, "xml_prefixes", value)}
        />
      )}
    </OptionSection>
  );
}

/** Nothing in a job window for a file of another format (the fact is null). */
export function PrettyPrintToggle({
  field,
  fact,
  settings,
}: {
  field: "pretty_json" | "pretty_xml";
  fact: boolean | null;
  settings: boolean;
}) {
  if (!settings && fact === null) return null;
  return <AutoToggleField field={field} hint={t(`options.${field}.hint`)} checked={fact === true} />;
}

const TabWidthRow = () => {
  const binding = useOptions();
  return (
    <NumberChoiceRow
      field="tab_width"
      values={tabWidths}
      value={binding.options.tab_width}
      onChange={(value) => editField(binding, "tab_width", value)}
    />
  );
};

export function CodeSection() {
  const binding = useOptions();
  const { options, source } = binding;
  const settings = isTriState(binding);
  return (
    <OptionSection title={t("options.section.code")}>
      <AutoToggleField field="line_numbers" checked={options.line_numbers !== "Off"} />
      <CodeThemeRow />
      <TabWidthRow />
      <PrettyPrintToggle field="pretty_json" fact={source?.pretty_json ?? null} settings={settings} />
      <PrettyPrintToggle field="pretty_xml" fact={source?.pretty_xml ?? null} settings={settings} />
    </OptionSection>
  );
}

const delimiters = ["Auto", "Comma", "Semicolon", "Tab", "Pipe"] as const;
const delimiterNames: Record<string, CsvDelimiter> = { ",": "Comma", ";": "Semicolon", "\t": "Tab", "|": "Pipe" };

/** How the detected delimiter is named: a named choice's label, else the character itself. */
export function delimiterName(char: string): string {
  const named = delimiterNames[char];
  return named !== undefined ? choiceLabel("csv_delimiter", named) : t("options.csv_delimiter.other", { char });
}

export function TableSection() {
  const binding = useOptions();
  const { options } = binding;
  const settings = isTriState(binding);
  const header = binding.source?.table_header;
  const detected = binding.source?.table_delimiter;
  const known = (value: unknown) => value !== null && value !== undefined;
  return (
    <OptionSection title={t("options.section.table")}>
      <ChoiceRow
        label={t("options.table_header")}
        value={options.table_header}
        options={choicesOf("table_header", ["Auto", "Yes", "No"] as const)}
        onChange={(value) => editField(binding, "table_header", value)}
      >
        {!settings && options.table_header === "Auto" && known(header) && (
          <MutedLine>{t(header ? "options.table_header.found" : "options.table_header.none")}</MutedLine>
        )}
      </ChoiceRow>
      {!settings && (
        <SelectRow
          label={t("options.csv_delimiter")}
          value={options.csv_delimiter}
          onChange={(event) => editField(binding, "csv_delimiter", event.currentTarget.value as CsvDelimiter)}
        >
          {delimiters.map((d) => (
            <option key={d} value={d}>
              {d === "Auto" && known(detected)
                ? t("options.csv_delimiter.auto_detected", { delimiter: delimiterName(detected as string) })
                : choiceLabel("csv_delimiter", d)}
            </option>
          ))}
        </SelectRow>
      )}
      <SwitchField
        label={t("options.row_stripes")}
        checked={options.row_stripes}
        onChange={(on) => editField(binding, "row_stripes", on)}
      />
      <SwitchField
        label={t("options.row_numbers")}
        checked={options.row_numbers}
        onChange={(on) => editField(binding, "row_numbers", on)}
      />
      <SwitchField
        label={t("options.key_column")}
        hint={t("options.key_column.hint")}
        checked={options.key_column}
        onChange={(on) => editField(binding, "key_column", on)}
      />
    </OptionSection>
  );
}

export function LyricsSection() {
  const binding = useOptions();
  const { options } = binding;
  return (
    <OptionSection title={t("options.section.lyrics")}>
      <ChoiceRow
        label={t("options.lrc_timestamps")}
        value={options.lrc_timestamps}
        options={choicesOf("lrc_timestamps", ["Hide", "Show"] as const)}
        onChange={(value) => editField(binding, "lrc_timestamps", value)}
      />
      <ChoiceRow
        label={t("options.lrc_order")}
        value={options.lrc_order}
        options={choicesOf("lrc_order", ["Time", "File"] as const)}
        onChange={(value) => editField(binding, "lrc_order", value)}
      />
      <NumberChoiceRow
        field="lrc_stanza_gap_s"
        values={LRC_STANZA_GAPS}
        value={options.lrc_stanza_gap_s}
        onChange={(value) => editField(binding, "lrc_stanza_gap_s", value)}
      >
        <MutedLine>{t("options.lrc_stanza_gap_s.hint")}</MutedLine>
      </NumberChoiceRow>
    </OptionSection>
  );
}

const mathModes = ["Typeset", "Source"] as const;

export function NotebookSection({ math = false }: { math?: boolean }) {
  const binding = useOptions();
  const { options } = binding;
  const codeHidden = options.nb_code === "Hide";
  return (
    <OptionSection title={t("options.section.notebook")}>
      <ChoiceRow
        label={t("options.nb_code")}
        value={options.nb_code}
        options={choicesOf("nb_code", showHide)}
        onChange={(value) => editField(binding, "nb_code", value)}
      >
        <MutedLine>{t("options.nb_code.hint")}</MutedLine>
      </ChoiceRow>
      <ChoiceRow
        label={t("options.nb_outputs")}
        value={options.nb_outputs}
        options={choicesOf("nb_outputs", showHide)}
        onChange={(value) => editField(binding, "nb_outputs", value)}
      />
      <SwitchField
        label={t("options.nb_prompts")}
        checked={!codeHidden && options.nb_prompts}
        disabled={codeHidden}
        onChange={(on) => editField(binding, "nb_prompts", on)}
      />
      <NumberChoiceRow
        field="nb_output_max_lines"
        values={NB_OUTPUT_LINES}
        value={options.nb_output_max_lines}
        onChange={(value) => editField(binding, "nb_output_max_lines", value)}
      />
      <SwitchField
        label={t("options.nb_respect_hidden")}
        hint={t("options.nb_respect_hidden.hint")}
        checked={options.nb_respect_hidden}
        onChange={(on) => editField(binding, "nb_respect_hidden", on)}
      />
      {math && (
        <ChoiceRow
          label={t("options.math")}
          value={options.math}
          options={choicesOf("math", mathModes)}
          onChange={(value) => editField(binding, "math", value)}
        />
      )}
    </OptionSection>
  );
}

export function PlainTextSection({ pasted = false }: { pasted?: boolean }) {
  const binding = useOptions();
  const { options } = binding;
  const settings = isTriState(binding);
  const style: TextStyle =
    settings || options.text_style !== "Auto" ? options.text_style : (binding.source?.text_style ?? "Document");
  const styles = settings ? (["Auto", "Document", "Monospace"] as const) : (["Document", "Monospace"] as const);
  return (
    <OptionSection title={t("options.section.plain_text")}>
      <ChoiceRow
        label={t("options.text_style")}
        value={style}
        options={choicesOf<TextStyle>("text_style", styles)}
        onChange={(value) => editField(binding, "text_style", value)}
      />
      {!settings && style === "Monospace" && <TabWidthRow />}
      {!settings && !pasted && <EncodingField />}
    </OptionSection>
  );
}

export function MarkdownSection({ pasted = false }: { pasted?: boolean }) {
  const binding = useOptions();
  const { options } = binding;
  return (
    <OptionSection title={t("options.section.markdown")}>
      <ChoiceRow
        label={t("options.front_matter")}
        value={options.md_front_matter}
        options={choicesOf("front_matter", ["Hide", "Show"] as const)}
        onChange={(value) => editField(binding, "md_front_matter", value)}
      />
      <ChoiceRow
        label={t("options.math")}
        value={options.math ?? "Typeset"}
        options={choicesOf("math", mathModes)}
        onChange={(value) => editField(binding, "math", value)}
      />
      {!pasted && (
        <SwitchField
          label={t("options.title_from_filename")}
          checked={options.title_from_filename}
          onChange={(on) => editField(binding, "title_from_filename", on)}
        />
      )}
    </OptionSection>
  );
}
