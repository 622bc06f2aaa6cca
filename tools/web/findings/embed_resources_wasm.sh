#!/bin/sh
# Writes an assembly file that pulls every RCDATA entry of resources.rc into a
# WebAssembly object with .incbin (one data segment per entry), and the C++
# table of name -> bytes that platform/win_resources.cpp looks up.
#   embed_resources_wasm.sh RESOURCES_RC OUT_DIR
set -eu
rc=$1
out=$2
dir=$(cd "$(dirname "$rc")" && pwd)
mkdir -p "$out"
asm="$out/embedded_resources.S"
table="$out/embedded_resources.cpp"
echo "/* Generated from $rc; do not edit. */" >"$asm"
{
    echo "// Generated from $rc; do not edit."
    echo '#include "platform/win_resources.h"'
} >"$table"
entries=""
sed -n 's/^\([A-Za-z0-9_]*\)[ 	][ 	]*RCDATA[ 	][ 	]*"\([^"]*\)".*/\1 \2/p' "$rc" >"$out/entries.txt"
while read -r name file; do
    path="$dir/$file"
    size=$(stat -c %s "$path")
    cat >>"$asm" <<ASM
	.section .rodata.res_$name,"",@
	.globl res_$name
	.p2align 4
res_$name:
	.incbin "$path"
	.size res_$name, $size
	.globl res_${name}_end
res_${name}_end:
	.size res_${name}_end, 0
ASM
    echo "extern \"C\" const unsigned char res_$name[], res_${name}_end[];" >>"$table"
done <"$out/entries.txt"
{
    echo ""
    echo "const ResourceEntry EmbeddedResources[] = {"
    while read -r name file; do
        echo "    {\"$name\", res_$name, static_cast<size_t>(res_${name}_end - res_$name)},"
    done <"$out/entries.txt"
    echo "    {nullptr, nullptr, 0},"
    echo "};"
} >>"$table"
