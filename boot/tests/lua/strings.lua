-- The string library over the C runtime's character classes and string functions: patterns,
-- case, bytes, packing, utf8, comparison (strcoll), and the tables' sort.
local s = "The quick brown fox, 1234 jumps; over the lazy dog!"
print(s:upper(), s:lower(), #s, s:len(), s:reverse())
print(s:find("fox"), s:find("%d+"), s:find("o", 20), s:find(".", 1, true), s:find("xyz"))
print(s:match("(%a+), (%d+)"), s:match("^(%w+)"), s:match("(%p)$"), s:match("%s(%l+)%s"))
print(s:gsub("%w+", string.upper, 3), s:gsub("o", "0"), s:gsub("(%w)(%w*)", "%2%1"))
for w in s:gmatch("%a+") do io.write(w, ",") end print()
local classes = {"%a", "%c", "%d", "%g", "%l", "%p", "%s", "%u", "%w", "%x"}
for _, c in ipairs(classes) do
  local n = 0
  for b = 0, 255 do if string.char(b):find(c) then n = n + 1 end end
  io.write(c, "=", n, " ")
end
print()
print(("x"):rep(5, "-"), ("ab"):rep(0), s:sub(5, 9), s:sub(-4), s:sub(100), s:byte(1, 5))
print(string.char(72, 105, 33), ("%bxy"):len(), ("f(a(b)c)d"):match("%b()"), ("  trim  "):match("^%s*(.-)%s*$"))
print(("key = value"):match("(%w+)%s*=%s*(%w+)"), ("2024-01-15"):match("(%d+)-(%d+)-(%d+)"))
print(("THE (quick) fox"):find("%f[%a]%a+"), ("hello world from lua"):gsub("%f[%w]%w+", function(w) return #w end))
print("a" < "b", "abc" < "abd", "Z" < "a", "" < "a", "a\0b" < "a\0c", "10" < "9")
local words = {"pear", "Apple", "banana", "apple", "Cherry", "date", "10", "9", ""}
table.sort(words) print(table.concat(words, " "))
table.sort(words, function(a, b) return a:lower() < b:lower() end) print(table.concat(words, " "))
local packed = string.pack("<i4 >i2 z d s1", -2, 513, "zero", 1.5, "len")
print(#packed, string.unpack("<i4 >i2 z d s1", packed))
print(utf8.char(72, 228, 8364, 128512), utf8.len("häl€"), utf8.codepoint("€"), #utf8.char(1114111))
for p, c in utf8.codes("aé€") do io.write(p, ":", c, " ") end print()
print(string.format("%-8s|%8s|", "left", "right"), tostring(nil), tostring(true), tostring(12), tostring(-0.5))
print(table.concat({1, 2.5, "x"}, ", "), select("#", table.unpack({1, 2, nil, 4}, 1, 4)), #tostring(print) > 0)
print(pcall(string.rep, "x", -1), pcall(string.char, 256), ("abc"):byte(-1), ("\65\066\x43\u{44}"))
