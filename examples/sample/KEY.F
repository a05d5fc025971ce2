Scale F answer key

42. T
55. T
62. T
68. F
98. T
118. F
125. T
138. F
146. F
164. T
185. F
196. T
219. T
235. T
257. T
264. T
311. F
354. T
357. F
359. F
376. T
391. F
