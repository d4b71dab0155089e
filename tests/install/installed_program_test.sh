#!/usr/bin/env bash
# The installed programs, as a user meets them: installs the build tree into
# a temporary DESTDIR with cmake --install and checks one part.
# Usage: installed_program_test.sh BUILD_DIR PREFIX DATA_DIR WITH_GUI PART
#   tree        the files land where they belong; the installed dxfkrd runs
#               (--version, convert of a drawing, settings beside it)
#   manual      every manual page reads without a warning (groff -ww, man -l)
#   completion  bash offers the commands, options, values of settings keys and
#               files of the right kinds; zsh reads its script
set -euo pipefail
build=$1 prefix=$2 data=$3 with_gui=$4 part=$5

fail() { echo "FAIL: $*" >&2; exit 1; }

destdir=$(mktemp -d)
trap 'rm -rf "$destdir"' EXIT
DESTDIR=$destdir cmake --install "$build" >/dev/null
root=$destdir$prefix
program=$root/bin/dxfkrd

case $part in
tree)
  expected=(bin/dxfkrd share/man/man1/dxfkrd.1.gz share/bash-completion/completions/dxfkrd
            share/doc/dxfkrd/README.md share/doc/dxfkrd/copyright)
  if [ "$with_gui" = 1 ]; then
    expected+=(bin/dxfkrd-gui share/man/man1/dxfkrd-gui.1.gz share/applications/dxfkrd.desktop
               share/icons/hicolor/scalable/apps/dxfkrd.svg share/metainfo/dxfkrd.metainfo.xml)
  fi
  for file in "${expected[@]}"; do
    [ -f "$root/$file" ] || fail "$file is not installed"
  done
  ls "$root"/share/zsh/*/_dxfkrd >/dev/null || fail "the zsh completion is not installed"
  # The preview module lies in the library directory, and only it draws.
  compgen -G "$root/lib*/dxfkrd/libdxfkrd-preview.so" >/dev/null ||
    compgen -G "$root/lib/*/dxfkrd/libdxfkrd-preview.so" >/dev/null || fail "the preview module is not installed"
  ! ldd "$program" | grep -q libcairo || fail "dxfkrd itself links cairo"

  version=$("$program" --version)
  [[ $version == "dxfkrd "[0-9]*.[0-9]*$'\n'"writes KRD drawing files \"Corvanteworks NPX 3.00\""* ]] ||
    fail "unexpected --version: $version"
  [ "$("$program" -V)" = "$version" ] || fail "-V differs from --version"
  if [ "$with_gui" = 1 ]; then
    gui=$root/bin/dxfkrd-gui
    # The version of the command line's first line.
    first=${version%%$'\n'*}
    [ "$("$gui" --version)" = "dxfkrd-gui ${first#dxfkrd }" ] || fail "unexpected dxfkrd-gui --version: $("$gui" --version)"
    [ "$("$gui" -V)" = "dxfkrd-gui ${first#dxfkrd }" ] || fail "dxfkrd-gui -V differs from --version"
    # A usage error names the argument it cannot take.
    for args in "--fast" "a b" "--settings"; do
      status=0
      message=$("$gui" $args 2>&1 >/dev/null) || status=$?
      [ "$status" = 2 ] || fail "dxfkrd-gui $args: exit $status"
      case $args in
        --fast) expected="dxfkrd-gui: unknown option '--fast'" ;;
        "a b") expected="dxfkrd-gui: too many operands ('b')" ;;
        --settings) expected="dxfkrd-gui: option '--settings' needs a value" ;;
      esac
      [ "${message%%$'\n'*}" = "$expected" ] || fail "dxfkrd-gui $args: $message"
    done
  fi

  work=$(mktemp -d -p "$destdir")
  cp "$data/ezdxf_ASCII_R12.dxf" "$work/plan.dxf"
  (cd "$work" && "$program" convert plan.dxf) || fail "convert of plan.dxf failed"
  "$program" dump --summary "$work/plan.krd" | grep -q '^title "plan", ' || fail "the converted file does not list"
  "$program" preview "$work/plan.krd" -o "$work/plan.png" && [ -s "$work/plan.png" ] ||
    fail "the installed program draws no preview"
  # The settings lie with the user, beside the program only as a portable copy.
  path=$(XDG_CONFIG_HOME="$work/cfg" "$program" settings path 2>/dev/null)
  [ "$path" = "$work/cfg/dxfkrd/DXF_KRD.NPZ" ] || fail "settings path: $path"
  : > "$root/bin/DXF_KRD.NPZ"
  path=$(XDG_CONFIG_HOME="$work/cfg" "$program" settings path 2>/dev/null)
  rm -f "$root/bin/DXF_KRD.NPZ"
  [ "$path" = "$root/bin/DXF_KRD.NPZ" ] || fail "settings path of a portable copy: $path"
  ;;
manual)
  # The installed pages, and those of programs not built here (dxfkrd-gui).
  pages=("$root"/share/man/man1/*.1.gz "$build"/man/*.1.gz)
  for page in "${pages[@]}"; do
    warnings=$(zcat "$page" | groff -man -z -ww 2>&1)
    [ -z "$warnings" ] || fail "$(basename "$page"): $warnings"
  done
  text=$(MANWIDTH=80 man -l "$root/share/man/man1/dxfkrd.1.gz" 2>&1 | col -b)
  # Every command with its options, the exit status, the settings file.
  for phrase in 'dxfkrd convert [OPTIONS] SOURCE [TARGET]' 'dxfkrd convert-dir' 'dxfkrd settings' \
                'dxfkrd info' 'dxfkrd dump' '--output-dir DIR' '--keep-going' '--summary' '--version' \
                'EXIT STATUS' 'DXF_KRD.NPZ' 'XDG_CONFIG_HOME' 'EXAMPLES'; do
    grep -qF -- "$phrase" <<<"$text" || fail "the manual page lacks '$phrase'"
  done
  ;;
completion)
  script=$root/share/bash-completion/completions/dxfkrd
  files=$(mktemp -d -p "$destdir")
  touch "$files/plan.dxf" "$files/OLD.DXF" "$files/plan.krd" "$files/notes.txt"
  mkdir "$files/sub"
  offered=$(cd "$files" && bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    compopt() { :; }  # only meaningful inside a real completion
    complete -p dxfkrd
    offer() {
      COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
      # The line as typed: no blanks around an "=" that bash made a word.
      COMP_LINE="${COMP_WORDS[*]}"; COMP_LINE=${COMP_LINE// = /=}; COMP_POINT=${#COMP_LINE}; COMPREPLY=()
      _dxfkrd dxfkrd "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
      echo "$*: ${COMPREPLY[*]}"
    }
    offer dxfkrd ""
    offer dxfkrd convert-d
    offer dxfkrd convert --
    offer dxfkrd settings ""
    offer dxfkrd settings set orig
    offer dxfkrd dump ""
    offer dxfkrd convert-dir ""
    offer dxfkrd convert --settings ""
    offer dxfkrd preview ""
    offer dxfkrd preview --
    offer dxfkrd convert ""
    offer dxfkrd convert plan.dxf ""
    # bash breaks "unit=" into three words at the "=".
    offer dxfkrd settings set unit = ""
    offer dxfkrd settings set format=1 drawing-area = w
    offer dxfkrd settings --settings s.npz set orientation = L
    offer dxfkrd check --
    offer dxfkrd check ""
  ' bash "$script")
  expect() { grep -qxF -- "$1" <<<"$offered" || fail "expected '$1' in: $offered"; }
  expect "complete -F _dxfkrd dxfkrd"
  expect "dxfkrd : convert convert-dir check settings info dump preview -h --help -V --version"
  expect "dxfkrd convert-d: convert-dir"
  expect "dxfkrd convert --: --settings --output-dir --max-output --preview --quiet --modern --help"
  expect "dxfkrd settings : show reset set path"
  expect "dxfkrd settings set orig: origin="
  expect "dxfkrd preview --: --output --dpi --width --settings --help"
  # The values of a key after "KEY=".
  expect "dxfkrd settings set unit = : mm inch other"
  expect "dxfkrd settings set format=1 drawing-area = w: white"
  expect "dxfkrd settings --settings s.npz set orientation = L: Landscape"
  expect "dxfkrd check --: --settings --max-output --modern --format --help"
  # File kinds: KRD files for dump, directories for convert-dir, any file
  # for --settings (each list sorted for the comparison).
  sorted() { grep -F -- "$1:" <<<"$offered" | cut -d: -f2 | tr ' ' '\n' | sed '/^$/d' | sort | tr '\n' ' '; }
  [ "$(sorted "dxfkrd dump ")" = "plan.krd sub " ] || fail "dump offers: $(sorted "dxfkrd dump ")"
  [ "$(sorted "dxfkrd preview ")" = "plan.krd sub " ] || fail "preview offers: $(sorted "dxfkrd preview ")"
  [ "$(sorted "dxfkrd check ")" = "OLD.DXF plan.dxf sub " ] || fail "check offers: $(sorted "dxfkrd check ")"
  [ "$(sorted "dxfkrd convert-dir ")" = "sub " ] || fail "convert-dir offers: $(sorted "dxfkrd convert-dir ")"
  # A convert source is a DXF file; the target may be a KRD file.
  [ "$(sorted "dxfkrd convert ")" = "OLD.DXF plan.dxf sub " ] || fail "convert offers: $(sorted "dxfkrd convert ")"
  [ "$(sorted "dxfkrd convert plan.dxf ")" = "OLD.DXF plan.dxf plan.krd sub " ] ||
    fail "convert plan.dxf offers: $(sorted "dxfkrd convert plan.dxf ")"
  [ "$(sorted "dxfkrd convert --settings ")" = "OLD.DXF notes.txt plan.dxf plan.krd sub " ] ||
    fail "--settings offers: $(sorted "dxfkrd convert --settings ")"
  zsh -n "$root"/share/zsh/*/_dxfkrd || fail "the zsh completion does not parse"
  ;;
*)
  fail "unknown part $part"
  ;;
esac
echo "ok: $part"
