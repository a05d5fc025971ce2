Scale Ma answer key

15. F
33. T
44. F
71. T
76. F
84. T
154. F
221. F
225. F
236. F
248. T
284. F
301. F
310. T
337. F
352. F
