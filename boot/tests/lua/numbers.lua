-- Number formatting and parsing through the C runtime: tostring and tonumber (snprintf "%.14g",
-- strtod), string.format's conversions, integer and float corner cases.
local values = {0, -0.0, 1, -1, 0.1, 1/3, 2/3, 1e15, 1e16, 123456789012345678, 1e100, 1e-300, 5e-324,
  2.2250738585072014e-308, 1.7976931348623157e308, 1/0, -1/0, 0.5, 1.5, 2.5, 1e21, 123.456,
  math.maxinteger, math.mininteger, 2^53, 2^63, -2^63, 3.0, -7.25}
for _, v in ipairs(values) do
  print(v, math.type(v), string.format("%.17g|%g|%e|%.3f|%a", v, v, v, v, v))
end
print(0/0 ~= 0/0, string.format("%.1f", 0.05), string.format("%.0f %.0f %.0f", 0.5, 1.5, 2.5))

local texts = {"0", "10", "  10  ", "-0", "0x10", "0X1p4", "0x.8", "1e308", "1e309", "-1e309", "1e-400",
  "4.9e-324", "2.4703282292062328e-324", "2.4703282292062327e-324", "0.1e1", ".5", "5.", "1e", "abc", "",
  "9223372036854775807", "9223372036854775808", "-9223372036854775808", "0x7fffffffffffffff",
  "0xffffffffffffffff", "1 2", "inf", "nan", "0x1P-1074", "123456789012345678901234567890",
  "2.2250738585072011e-308", "1.00000000000000011102230246251565404236316680908203125",
  "1.00000000000000011102230246251565404236316680908203124"}
for _, t in ipairs(texts) do
  local n = tonumber(t)
  print(string.format("%q", t), n, math.type(n), n and string.format("%a", n))
end
print(tonumber("ff", 16), tonumber("zz", 36), tonumber("777", 8), tonumber("102", 2), tonumber("-11", 2))
print(math.tointeger(3.0), math.tointeger(3.5), 7 // 2, -7 // 2, 7 % -3, -7 % 3, 7.5 // 2, 2^-1074)
print(string.format("[%5d] [%-5d] [%05d] [%+d] [% d] [%x] [%X] [%#x] [%o] [%#o]", 42, 42, 42, 42, 42, 255, 255, 255, 8, 8))
print(string.format("[%10.3s] [%-10s] [%s] [%c%c%c] [%%] [%i]", "abcdef", "hi", "plain", 76, 117, 97, -3))
print(string.format("[%10.4f] [%-12.3e] [%+.2g] [%#.0f] [%G] [%E] [%A]", math.pi, -math.pi, 1e-5, 3, 1e-20, 12345.678, 0.1))
print(string.format("%q %q %q %q", 1/3, math.mininteger, 1e100, "tab\tnew\nline\0zero\"q\""))
print(string.format("%.99f", 1/3):sub(1, 60), #string.format("%.99f", 1e308))
print(string.format("%5.1s|%.0s|%s", "xyz", "gone", 12.0), 12.0 .. "", 10 // 0.0, -10 % math.huge)
for _, s in ipairs({"%d", "%5.2f", "%10.3g"}) do print(pcall(string.format, s, "x")) end
print(8 | 1, 7 & 3, 5 ~ 3, ~0, 1 << 63, 1 << 64, -1 >> 1, 3 // 0.0, pcall(function() return 3 // 0 end))
