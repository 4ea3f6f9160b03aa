// Font, size, page numbers and code colours. Page numbers are a switch in a
// job window (off while the footer has text of its own) and a three-way
// choice in the tri-state form.
import { Minus, Plus } from "lucide-preact";
import { useId } from "preact/hooks";
import type { ConvertOptions } from "../../bindings";
import { t } from "../../i18n/messages";
import { Button, LabelledField, OptionSection } from "../../kit";
import { editField, useOptions } from "../binding";
import { AutoToggleField, ChoiceRow, choicesOf, CodeThemeRow } from "../rows";

export const BODY_SIZE_MIN = 9;
export const BODY_SIZE_MAX = 14;
const BODY_SIZE_DEFAULT = 11;

const fontStacks = {
  Sans: "ui-sans-serif, system-ui, sans-serif",
  Serif: "ui-serif, Georgia, serif",
  Mono: "ui-monospace, Menlo, Consolas, monospace",
} as const;

/** A footer slot with anything but white space in it replaces the page numbers. */
export function hasCustomFooter(options: ConvertOptions): boolean {
  const footer = options.footer;
  return [footer?.left, footer?.center, footer?.right].some((slot) => (slot ?? "").trim() !== "");
}

function PageNumbersField() {
  const binding = useOptions();
  const custom = hasCustomFooter(binding.options);
  const value = binding.options.page_numbers;
  return (
    <AutoToggleField
      field="page_numbers"
      hint={custom ? t("options.page_numbers.custom_footer") : undefined}
      checked={!custom && (value === "On" || (value === "Auto" && binding.autoPageNumbers === true))}
      disabled={custom}
    />
  );
}

export function TextSection({ codeColours = true }: { codeColours?: boolean }) {
  const binding = useOptions();
  const { options } = binding;
  const sizeId = useId();
  const size = options.body_size_pt ?? BODY_SIZE_DEFAULT;
  return (
    <OptionSection title={t("options.section.text")}>
      <ChoiceRow
        label={t("options.font")}
        value={options.body_font}
        options={choicesOf("font", ["Sans", "Serif", "Mono"] as const).map((o) => ({
          ...o,
          style: { fontFamily: fontStacks[o.value] },
        }))}
        onChange={(value) => editField(binding, "body_font", value)}
      />
      <LabelledField label={t("options.font_size")} id={sizeId}>
        <div role="group" aria-labelledby={sizeId} class="flex items-center gap-2">
          <Button
            variant="outline"
            size="icon"
            class="size-8"
            aria-label={t("options.font_size_down")}
            disabled={size <= BODY_SIZE_MIN}
            onClick={() => editField(binding, "body_size_pt", Math.max(BODY_SIZE_MIN, size - 1))}
          >
            <Minus aria-hidden="true" />
          </Button>
          <output aria-live="polite" class="min-w-12 text-center text-sm tabular-nums">
            {t("options.font_size_value", { size })}
          </output>
          <Button
            variant="outline"
            size="icon"
            class="size-8"
            aria-label={t("options.font_size_up")}
            disabled={size >= BODY_SIZE_MAX}
            onClick={() => editField(binding, "body_size_pt", Math.min(BODY_SIZE_MAX, size + 1))}
          >
            <Plus aria-hidden="true" />
          </Button>
        </div>
      </LabelledField>
      <PageNumbersField />
      {codeColours && <CodeThemeRow />}
    </OptionSection>
  );
}
