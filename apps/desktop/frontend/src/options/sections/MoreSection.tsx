// The collapsible "More" section: the encoding choice, "Read as plain text",
// and the extras (title, author, watermark, header and footer, PDF
// standards). The extras also make the plain "More" section of Settings.
import { autoUpdate, computePosition, flip, offset, shift } from "@floating-ui/dom";
import { CircleHelp } from "lucide-preact";
import { useEffect, useId, useRef, useState } from "preact/hooks";
import {
  ENCODINGS,
  EXTRAS_LIMITS,
  HF_TOKENS,
  type EncodingChoice,
  type HeaderFooter,
  type Watermark,
} from "../../bindings";
import { jobActions } from "../../controllers";
import { t } from "../../i18n/messages";
import { Button, buttonClasses, LabelledField, TextInput } from "../../kit";
import { encodingRequestStore, windowStore } from "../../store/stores";
import { useStore } from "../../store/useStore";
import { editField, useOptions } from "../binding";
import { ChoiceRow, choiceLabel, choicesOf, SelectRow, SwitchField } from "../rows";

/** The select's value for an encoding choice: empty for `Auto`. */
export const encodingValue = (encoding: EncodingChoice): string =>
  typeof encoding === "string" ? "" : encoding.Named;

export function EncodingField() {
  const binding = useOptions();
  const select = useRef<HTMLSelectElement>(null);
  const requests = useStore(encodingRequestStore, (s) => s.requests);
  const seen = useRef(requests);
  // The warnings bar's "choose an encoding" brings the focus here.
  useEffect(() => {
    if (requests === seen.current) return;
    seen.current = requests;
    // After the redraw that opens a closed More section: nothing inside a closed one takes the focus.
    const timer = setTimeout(() => select.current?.focus(), 0);
    return () => clearTimeout(timer);
  }, [requests]);
  const detected = binding.source?.detected_encoding;
  return (
    <SelectRow
      selectRef={select}
      label={t("options.encoding")}
      value={encodingValue(binding.options.encoding)}
      onChange={(event) => {
        const id = event.currentTarget.value;
        editField(binding, "encoding", id === "" ? "Auto" : { Named: id });
      }}
    >
      <option value="">
        {detected !== null && detected !== undefined
          ? t("encoding.auto_detected", { encoding: detected })
          : t("encoding.auto")}
      </option>
      {ENCODINGS.map((e) => (
        <option key={e.id} value={e.id}>
          {t(`encoding.name.${e.key}`)}
        </option>
      ))}
    </SelectRow>
  );
}

export function MoreSection({ encoding, fromText }: { encoding: boolean; fromText: boolean }) {
  const [open, setOpen] = useState(false);
  const requests = useStore(encodingRequestStore, (s) => s.requests);
  const seen = useRef(requests);
  useEffect(() => {
    if (requests === seen.current) return;
    seen.current = requests;
    setOpen(true);
  }, [requests]);
  return (
    <section data-slot="option-section" class="border-b p-4 last:border-b-0">
      <details open={open} onToggle={(event) => setOpen(event.currentTarget.open)}>
        <summary class="cursor-pointer text-xs font-medium tracking-wide text-muted-foreground uppercase">
          {t("options.section.more")}
        </summary>
        <div class="mt-3 flex flex-col gap-3">
          {encoding && <EncodingField />}
          {fromText && (
            <Button variant="link" size="sm" class="h-auto self-start px-0" onClick={() => jobActions.readAs("Text")}>
              {t("options.read_as_text")}
            </Button>
          )}
          <ExtrasFields />
        </div>
      </details>
    </section>
  );
}

const watermarks = ["None", "Draft", "Confidential", "Copy", "Custom"] as const;
const slots = ["left", "center", "right"] as const;

function TitleField() {
  const binding = useOptions();
  const id = useId();
  const derived = useStore(windowStore, (s) => s.shown?.title ?? null);
  const title = binding.options.title;
  return (
    <LabelledField label={t("options.doc_title")} id={id}>
      <TextInput
        aria-labelledby={id}
        aria-describedby={`${id}-hint`}
        maxLength={EXTRAS_LIMITS.title}
        value={title ?? derived ?? ""}
        onInput={(event) => editField(binding, "title", event.currentTarget.value)}
        onBlur={(event) => {
          // Only white space: the derived title shows again.
          if (event.currentTarget.value.trim() === "" && binding.options.title !== null) {
            editField(binding, "title", null);
          }
        }}
      />
      <p id={`${id}-hint`} class="text-xs text-muted-foreground">
        {t("options.doc_title_hint")}
      </p>
    </LabelledField>
  );
}

function WatermarkField() {
  const binding = useOptions();
  const watermark = binding.options.watermark;
  const custom = typeof watermark === "string" ? null : watermark.Custom;
  // A custom text comes back after trying another watermark.
  const remembered = useRef(custom ?? "");
  const choose = (name: string) => {
    if (custom !== null) remembered.current = custom;
    const next: Watermark = name === "Custom" ? { Custom: remembered.current } : (name as Watermark);
    editField(binding, "watermark", next);
  };
  return (
    <>
      <SelectRow
        label={t("options.watermark")}
        value={custom === null ? (watermark as string) : "Custom"}
        onChange={(event) => choose(event.currentTarget.value)}
      >
        {watermarks.map((name) => (
          <option key={name} value={name}>
            {choiceLabel("watermark", name)}
          </option>
        ))}
      </SelectRow>
      {custom !== null && (
        <TextInput
          aria-label={t("options.watermark_text")}
          maxLength={EXTRAS_LIMITS.watermark}
          value={custom}
          onInput={(event) => editField(binding, "watermark", { Custom: event.currentTarget.value })}
        />
      )}
    </>
  );
}

export function TokensButton() {
  const [open, setOpen] = useState(false);
  const id = useId();
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);

  useEffect(() => {
    const trigger = button.current;
    const element = panel.current;
    if (!open || trigger === null || element === null) return;
    const stop = autoUpdate(trigger, element, () => {
      void computePosition(trigger, element, {
        placement: "bottom-end",
        strategy: "fixed",
        middleware: [offset(4), flip(), shift({ padding: 8 })],
      }).then(({ x, y }) => {
        // Through the CSSOM: the page's policy refuses style attributes.
        element.style.left = `${x}px`;
        element.style.top = `${y}px`;
      });
    });
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.stopPropagation();
      setOpen(false);
      trigger.focus();
    };
    const onPointer = (event: PointerEvent) => {
      const target = event.target as Node;
      if (!element.contains(target) && !trigger.contains(target)) setOpen(false);
    };
    window.addEventListener("keydown", onKey, true);
    document.addEventListener("pointerdown", onPointer, true);
    return () => {
      stop();
      window.removeEventListener("keydown", onKey, true);
      document.removeEventListener("pointerdown", onPointer, true);
    };
  }, [open]);

  return (
    <div class="flex justify-end">
      <button
        ref={button}
        type="button"
        class={buttonClasses("link", "sm", "h-auto px-0")}
        aria-expanded={open}
        aria-controls={open ? id : undefined}
        onClick={() => setOpen((was) => !was)}
      >
        <CircleHelp aria-hidden="true" />
        {t("options.tokens")}
      </button>
      {open && (
        <div
          ref={panel}
          id={id}
          role="dialog"
          aria-label={t("options.tokens")}
          data-slot="tokens-popover"
          class="fixed top-0 left-0 z-50 w-64 rounded-md border bg-popover p-3 text-sm text-popover-foreground shadow-md"
        >
          <p class="mb-2 text-xs text-muted-foreground">{t("options.tokens_intro")}</p>
          <dl class="grid grid-cols-2 gap-x-3 gap-y-1 text-xs">
            {HF_TOKENS.map((token) => (
              <div key={token} class="contents">
                <dt class="font-mono">{`{${token}}`}</dt>
                <dd>{t(`options.token.${token}`)}</dd>
              </div>
            ))}
          </dl>
        </div>
      )}
    </div>
  );
}

function SlotsRow({ part }: { part: "header" | "footer" }) {
  const binding = useOptions();
  const caption = t(`options.${part}`);
  const value: Partial<HeaderFooter> = binding.options[part] ?? {};
  const setSlot = (slot: (typeof slots)[number], text: string) => {
    const whole: HeaderFooter = { left: value.left ?? "", center: value.center ?? "", right: value.right ?? "" };
    editField(binding, part, { ...whole, [slot]: text });
  };
  return (
    <div class="flex flex-col gap-1">
      <span class="text-xs text-muted-foreground">{caption}</span>
      <div class="grid grid-cols-3 gap-1.5">
        {slots.map((slot) => (
          <TextInput
            key={slot}
            aria-label={t("options.slot_label", { part: caption, slot: t(`options.slot.${slot}`) })}
            maxLength={EXTRAS_LIMITS.slot}
            value={value[slot] ?? ""}
            onInput={(event) => setSlot(slot, event.currentTarget.value)}
          />
        ))}
      </div>
    </div>
  );
}

export function ExtrasFields({ title = true }: { title?: boolean }) {
  const binding = useOptions();
  const { options } = binding;
  const authorId = useId();
  const hfId = useId();
  return (
    <>
      {title && <TitleField />}
      <LabelledField label={t("options.author")} id={authorId}>
        <TextInput
          aria-labelledby={authorId}
          maxLength={EXTRAS_LIMITS.author}
          value={options.author ?? ""}
          onInput={(event) => {
            const text = event.currentTarget.value;
            editField(binding, "author", text === "" ? null : text);
          }}
        />
      </LabelledField>
      <WatermarkField />
      <LabelledField label={t("options.header_footer")} id={hfId}>
        <div role="group" aria-labelledby={hfId} class="flex flex-col gap-2">
          <TokensButton />
          <SlotsRow part="header" />
          <SlotsRow part="footer" />
          <SwitchField
            label={t("options.skip_first_page_hf")}
            checked={options.skip_first_page_hf}
            onChange={(on) => editField(binding, "skip_first_page_hf", on)}
          />
          <ChoiceRow
            label={t("options.date_style")}
            value={options.date_style}
            options={choicesOf("date_style", ["Iso", "Long"] as const)}
            onChange={(value) => editField(binding, "date_style", value)}
          />
        </div>
      </LabelledField>
      <SwitchField
        label={t("options.pdf_a")}
        hint={t("options.pdf_a_hint")}
        checked={options.pdf_a}
        onChange={(on) => editField(binding, "pdf_a", on)}
      />
      <SwitchField
        label={t("options.pdf_ua")}
        hint={t("options.pdf_ua_hint")}
        checked={options.pdf_ua}
        onChange={(on) => editField(binding, "pdf_ua", on)}
      />
    </>
  );
}
