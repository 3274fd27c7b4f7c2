#!/usr/bin/env bash
# Checks that the programs of a build tree run on every x86-64 processor:
# no compile command has an instruction-set flag (-march=native and the like),
# and no instruction beyond x86-64's own (SSE2) appears outside the step and
# redraw kernels that are chosen at run time (the functions in the avx2 and
# ssse3 namespaces). The programs must still have their symbols.
#
#   check-portable.sh <build tree>
set -euo pipefail
tree=${1:?usage: check-portable.sh <build tree>}

flags=$(grep -oE -- '-(march|mtune|mcpu)=[^ "]*|-m(sse3|ssse3|sse4[^ "]*|avx[^ "]*|fma|bmi2?|popcnt|lzcnt|f16c|movbe)\b' \
  "$tree/compile_commands.json" | sort -u || true)
if [[ -n $flags ]]; then
  echo "check-portable.sh: the build uses instruction-set flags: $flags" >&2
  exit 1
fi

# Mnemonics of SSE3, SSSE3, SSE4, AVX (every VEX or EVEX instruction begins
# with v), AVX-512 masks, POPCNT, LZCNT, BMI and MOVBE. TZCNT is left out: it
# is how the disassembler shows the compiler's portable "rep bsf". PEXT (BMI2) is
# matched whole: PEXTRW, which begins the same, is SSE2.
beyond='^(v|k[a-z]|pshufb|phadd|phsub|pmaddubsw|pmulhrsw|palignr|psign|pabs|pblend|blendv|ptest'
beyond+='|pminsb|pminuw|pminud|pminsd|pmaxsb|pmaxuw|pmaxud|pmaxsd|pmovzx|pmovsx|pinsr[bdq]'
beyond+='|pextr[bdq]|pcmpeqq|packusdw|round|dpp|insertps|extractps|pmulld|pmuldq|phminposuw'
beyond+='|mpsadbw|movntdqa|pcmpgtq|pcmp[ei]str|crc32|popcnt|lzcnt|andn|bextr|bls|bzhi|mulx'
beyond+='|pdep|pext$|rorx|sarx|shlx|shrx|movbe|addsub|hadd|hsub|lddqu|movddup|movs[hl]dup|fisttp)'
status=0
for program in "$tree/src/hosts/window/quorvin" "$tree/src/convert/quorvin-convert"; do
  [[ -e $program ]] || continue
  found=$(objdump -d --no-show-raw-insn -C "$program" | awk -v beyond="$beyond" '
    /^[0-9a-f]+ <.*>:$/ { function_name = $0; next }
    /^ +[0-9a-f]+:\t/ {
      split($0, part, "\t"); mnemonic = part[2]; sub(/ .*/, "", mnemonic)
      if (mnemonic ~ beyond && function_name !~ /::(avx2|ssse3)::/)
        print "  " mnemonic " in " function_name
    }' | sort | uniq -c)
  if [[ -n $found ]]; then
    echo "check-portable.sh: $program has instructions some x86-64 processors lack:" >&2
    head -20 <<< "$found" >&2
    status=1
  fi
done
exit $status
