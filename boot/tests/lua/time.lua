-- os.time, os.date, os.difftime and os.clock through the C runtime's time functions. Nothing
-- here depends on the moment it runs: the clocks are only compared with themselves.
local moments = {0, 86399, 951782400, 1e9, 1234567890, 1704067200, 2147483647, 4102444800, -86400}
local formats = "%Y-%m-%d %H:%M:%S|%a %A %b %B|%d %e %j|%H %I %p %M %S|%U %W %w %u %V %G %g|%y %C|%x %X|%c|%D %F %R %T|%n%t%%"
for _, t in ipairs(moments) do
  print(t, os.date("!" .. formats, t))
end
local fields = os.date("!*t", 1234567890)
print(fields.year, fields.month, fields.day, fields.hour, fields.min, fields.sec, fields.wday, fields.yday, fields.isdst)
print(os.time({year = 2000, month = 1, day = 1, hour = 0}), os.time({year = 2024, month = 2, day = 29, hour = 12, min = 30}))
print(os.time({year = 2023, month = 14, day = 1, hour = 0}), os.time({year = 2024, month = 3, day = 0, hour = 0}))
print(pcall(os.time, {year = 1970, month = 1, day = 1, hour = 0, sec = -1}), os.date("!%Y-%m-%d", os.time({year = 2021, month = 1, day = 400})))
print(os.difftime(10, 4), os.difftime(4, 10), os.difftime(1704067200, 0))
print(pcall(os.date, "%Ez"), pcall(os.date, "%"), pcall(os.time, {year = 2000}))
print(os.date("!%H", 3600 * 5), #os.date("%c") > 0, type(os.date()), os.date("!%Y", 2^31 * 10))
local now = os.time()
print(math.type(now), now >= 1704067200, os.time() >= now, os.difftime(os.time(), now) >= 0)
local c1 = os.clock()
local c2 = os.clock()
print(type(c1), c2 >= c1, c1 >= 0)
print(os.getenv("BNIMAGE_SURELY_NOT_SET"), os.setlocale(), os.setlocale("C"), os.setlocale(nil, "numeric"), os.setlocale("xx_YY"))
